// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace clipvane::test {

// What Debian's ffprobe reads from a file, as its JSON: "format" (format_name, duration and
// the major_brand tag) and "streams" (codec_type, codec_name, width, height, sample_rate,
// channels, bit_rate, r_frame_rate). Empty when ffprobe fails.
inline QJsonObject ProbeFile(const QString& file) {
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral(CLIPVANE_FFPROBE),
                {"-v", "error", "-show_entries",
                 "format=format_name,duration:format_tags=major_brand:stream=codec_type,"
                 "codec_name,width,height,sample_rate,channels,bit_rate,r_frame_rate",
                 "-of", "json", file});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        qWarning("ffprobe failed on %s: %s", qPrintable(file),
                 probe.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

} // namespace clipvane::test
