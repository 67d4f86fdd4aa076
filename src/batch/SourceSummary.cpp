// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SourceSummary.h"

#include "core/LocalName.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

#include <sys/stat.h>

namespace clipvane {

namespace {

// Describes a media file as short lines of text. DescribeSource checks the file on disk, reads its
// facts and hands them with the size to SourceSummary, which adds a line for each part it knows
// and uses LengthText for the duration. LengthText turns 3725 seconds into "1:02:05" and 65 into
// "1:05".
QString LengthText(double seconds) {
    // Rounded before it is split, so 59.6 seconds carries over to "1:00" and never shows as
    // "0:60".
    const auto whole = static_cast<qint64>(std::llround(seconds));
    const qint64 h = whole / 3600;
    const qint64 m = whole / 60 % 60;
    const qint64 s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

} // namespace

QString SourceSummary(const MediaFacts& facts, qint64 bytesOnDisk) {
    QStringList lines;
    if (facts.durationSeconds > 0)
        lines << QStringLiteral("Length: ") + LengthText(facts.durationSeconds);
    if (facts.hasVideo) {
        const MediaFacts::Stream* video = facts.stream(facts.videoStream);
        QString picture = QStringLiteral("Picture: %1x%2").arg(facts.width).arg(facts.height);
        if (video != nullptr && !video->codec.isEmpty())
            picture += QStringLiteral(", ") + video->codec;
        lines << picture;
    }
    if (facts.hasAudio()) {
        const MediaFacts::Stream* audio = facts.stream(facts.defaultAudioStream);
        // Sound whose codec is unknown gets no line at all, because "none" is kept for files
        // without sound.
        if (audio != nullptr && !audio->codec.isEmpty())
            lines << QStringLiteral("Sound: ") + audio->codec;
    } else {
        lines << QStringLiteral("Sound: none");
    }
    // Zero is a real size and is shown; a negative value leaves the line out.
    if (bytesOnDisk >= 0)
        lines << QStringLiteral("Size on disk: ") + QLocale().formattedDataSize(bytesOnDisk);
    return lines.join(u'\n');
}

QString DescribeSource(const QString& path) {
    // By the name's own bytes, which need not be UTF-8.
    struct stat file;
    // Folders, pipes and devices give an empty text as well, before any attempt to read them as
    // media.
    if (::stat(LocalNameBytes(path).constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return {};
    const MediaRead read = ReadMediaFacts(path);
    if (!read.facts)
        return QStringLiteral("Size on disk: ") + QLocale().formattedDataSize(file.st_size) +
               QStringLiteral("\nNot readable as video: ") + read.reason;
    return SourceSummary(*read.facts, file.st_size);
}

} // namespace clipvane
