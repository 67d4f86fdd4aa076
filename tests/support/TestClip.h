#pragma once

#include "support/RunToEnd.h"

#include <QString>
#include <QStringList>

namespace clipvane::test {

// A short clip made from FFmpeg's test sources: a test pattern and a stereo tone.
struct TestClip {
    QString pattern = QStringLiteral("testsrc"); // lavfi video source, e.g. "testsrc2"
    QString size = QStringLiteral("640x480");
    QString rate = QStringLiteral("30");
    int seconds = 2;
    int tone = 440;             // frequency of the sine in Hz
    QStringList codecArguments; // e.g. {"-c:v", "mpeg4"}; empty: the container's defaults
};

// Writes the clip to path (replacing what is there) with Debian's ffmpeg.
inline bool MakeTestClip(const QString& path, const TestClip& clip = {}) {
    const QString duration = QString::number(clip.seconds);
    QStringList arguments = {"-nostdin",
                             "-hide_banner",
                             "-v",
                             "error",
                             "-y",
                             "-f",
                             "lavfi",
                             "-i",
                             QStringLiteral("%1=size=%2:rate=%3:duration=%4")
                                 .arg(clip.pattern, clip.size, clip.rate, duration),
                             "-f",
                             "lavfi",
                             "-i",
                             QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                                 .arg(clip.tone)
                                 .arg(duration),
                             "-ac",
                             "2"};
    arguments << clip.codecArguments << path;
    return RunToEnd(QStringLiteral(CLIPVANE_FFMPEG), arguments);
}

} // namespace clipvane::test
