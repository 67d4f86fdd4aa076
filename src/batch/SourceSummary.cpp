// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SourceSummary.h"

#include "core/LocalName.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <cmath>

#include <sys/stat.h>

namespace clipvane {

namespace {

// A tooltip line longer than this is hard to take in at a glance; longer ones are
// broken between their parts.
constexpr qsizetype kLineWidth = 80;
// The longest title shown: a file can hold a title of any length.
constexpr qsizetype kTitleWidth = 70;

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

// A number with at most the decimals given and no trailing zeros: 25, 29.97, 44.1.
QString Decimal(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return QLocale().toString(std::round(value * scale) / scale, 'f',
                              QLocale::FloatingPointShortest);
}

// Whole pixels, without the locale's group separator a size never carries.
QString Size(qint64 width, qint64 height) {
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// The stored size and, when a player shows it otherwise, the size it is shown at: a
// player stretches the width by the pixels' shape, then turns the picture upright.
QString PictureSize(const MediaFacts& facts) {
    const QString stored = Size(facts.width, facts.height);
    qint64 shownWidth = facts.width;
    if (facts.sarNum > 0 && facts.sarDen > 0 && facts.sarNum != facts.sarDen)
        shownWidth = std::llround(static_cast<double>(facts.width) * facts.sarNum / facts.sarDen);
    const bool quarter = facts.rotation % 180 != 0;
    const bool turned = facts.rotation % 360 != 0;
    const QString shown = quarter ? Size(facts.height, shownWidth) : Size(shownWidth, facts.height);
    QString text = stored;
    if (shown != stored)
        text += QStringLiteral(" shown as ") + shown;
    if (turned)
        text += QStringLiteral(" (turned upright)");
    return text;
}

QString RateText(const MediaFacts& facts) {
    // A picture file read by an image reader is one picture, whatever rate the reader
    // would play a row of them at.
    if (facts.container == QLatin1String("image2") ||
        facts.container.endsWith(QLatin1String("_pipe")))
        return {};
    // A variable-rate file's base rate is its finest step between frames; some
    // containers give their clock's tick instead, which says nothing of the pictures.
    constexpr double kMostFramesASecond = 300;
    if (facts.variableFrameRate) {
        if (facts.frameRate > 0 && facts.frameRate <= kMostFramesASecond)
            return QStringLiteral("variable, up to %1 a second").arg(Decimal(facts.frameRate, 3));
        if (facts.averageFrameRate > 0)
            return QStringLiteral("variable, about %1 a second")
                .arg(Decimal(facts.averageFrameRate, 3));
        return QStringLiteral("variable rate");
    }
    const double rate = facts.frameRate > 0 ? facts.frameRate : facts.averageFrameRate;
    if (rate <= 0)
        return {};
    return QStringLiteral("%1 a second").arg(Decimal(rate, 3));
}

// Whether the picture is stored as brightness and colour differences, the only kind
// whose colour can be stored at less than full resolution.
bool IsYuv(const QString& pixelFormat) {
    static const QRegularExpression other(QStringLiteral("rgb|bgr|gbr|^gray|^ya|^pal|^mono"));
    return !pixelFormat.isEmpty() && !other.match(pixelFormat).hasMatch();
}

// The bit depth above 8 and the colour's resolution when it is not the usual 4:2:0.
QString DepthText(const MediaFacts& facts) {
    QStringList parts;
    if (facts.bitDepth > 8)
        parts << QStringLiteral("%1-bit").arg(facts.bitDepth);
    if (IsYuv(facts.pixelFormat) && (facts.chromaShiftW != 1 || facts.chromaShiftH != 1)) {
        if (facts.chromaShiftW == 0 && facts.chromaShiftH == 0)
            parts << QStringLiteral("4:4:4");
        else if (facts.chromaShiftW == 1 && facts.chromaShiftH == 0)
            parts << QStringLiteral("4:2:2");
        else if (facts.chromaShiftW == 2 && facts.chromaShiftH == 0)
            parts << QStringLiteral("4:1:1");
        else if (facts.chromaShiftW == 2 && facts.chromaShiftH == 2)
            parts << QStringLiteral("4:1:0");
    }
    return parts.join(u' ');
}

QString HdrText(MediaFacts::Transfer transfer) {
    switch (transfer) {
    case MediaFacts::Transfer::Hlg:
        return QStringLiteral("HDR (HLG)");
    case MediaFacts::Transfer::Pq:
        return QStringLiteral("HDR (PQ)");
    case MediaFacts::Transfer::Sdr:
        break;
    }
    return {};
}

// Fields or film in the frames. Interlacing known only from the file's own flag is
// said to be marked so: files often carry the flag wrong.
QString ScanText(const MediaFacts& facts) {
    const QString order = facts.topFieldFirst ? QStringLiteral("(top field first)")
                                              : QStringLiteral("(bottom field first)");
    switch (facts.scan) {
    case MediaFacts::Scan::Interlaced:
        return (facts.scanLooked ? QStringLiteral("interlaced ")
                                 : QStringLiteral("marked interlaced ")) +
               order;
    case MediaFacts::Scan::Telecined:
        return QStringLiteral("telecined film (3:2 pulldown)");
    case MediaFacts::Scan::Progressive:
        break;
    }
    return {};
}

QString ChannelsText(const MediaFacts::Stream& track) {
    // "5.1(side)" and "5.1" sound alike to a listener.
    const QString layout = track.channelLayout.section(u'(', 0, 0);
    static const QRegularExpression numbered(QStringLiteral("^[0-9]{1,2}\\.[0-9](\\.[0-9])?$"));
    if (layout == QLatin1String("mono") || layout == QLatin1String("stereo") ||
        numbered.match(layout).hasMatch())
        return layout;
    if (track.channels == 1)
        return QStringLiteral("mono");
    if (track.channels > 1)
        return QStringLiteral("%1 channels").arg(track.channels);
    return {};
}

QString SoundTrackText(const MediaFacts::Stream& track, bool isDefault) {
    QStringList parts;
    if (!track.codec.isEmpty())
        parts << track.codec;
    if (const QString channels = ChannelsText(track); !channels.isEmpty())
        parts << channels;
    if (track.sampleRate > 0)
        parts << Decimal(track.sampleRate / 1000.0, 3) + QStringLiteral(" kHz");
    QStringList notes;
    if (!track.language.isEmpty())
        notes << track.language;
    if (isDefault)
        notes << QStringLiteral("default");
    QString text = parts.isEmpty() ? QStringLiteral("unknown") : parts.join(u' ');
    if (!notes.isEmpty())
        text += QStringLiteral(" (") + notes.join(QStringLiteral(", ")) + u')';
    return text;
}

QString SubtitleTrackText(const MediaFacts::Stream& track) {
    QStringList notes{track.textSubtitle ? QStringLiteral("text") : QStringLiteral("pictures")};
    if (!track.language.isEmpty())
        notes << track.language;
    return (track.codec.isEmpty() ? QStringLiteral("unknown") : track.codec) +
           QStringLiteral(" (") + notes.join(QStringLiteral(", ")) + u')';
}

// "Head: a, b, c" on one line, or broken between parts onto lines of their own when it
// would run too long.
void AddParts(QStringList& lines, const QString& head, const QStringList& parts) {
    QString line = head;
    bool first = true;
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        if (first)
            line += part;
        else if (line.size() + 2 + part.size() > kLineWidth) {
            lines << line + u',';
            line = QStringLiteral("  ") + part;
        } else {
            line += QStringLiteral(", ") + part;
        }
        first = false;
    }
    lines << line;
}

// A few tracks on one line; many, or long ones, one to a line under a heading.
void AddTracks(QStringList& lines, const QString& kind, const QStringList& tracks) {
    const QString oneLine = kind + QStringLiteral(": ") + tracks.join(QStringLiteral("; "));
    if (tracks.size() <= 2 && oneLine.size() <= kLineWidth) {
        lines << oneLine;
        return;
    }
    lines << QStringLiteral("%1 (%2 tracks):").arg(kind).arg(tracks.size());
    // A broadcast recording can carry dozens: the first few tell what kind they are.
    constexpr qsizetype kMostTracksShown = 8;
    const qsizetype shown = tracks.size() > kMostTracksShown ? kMostTracksShown - 1 : tracks.size();
    for (const QString& track : tracks.first(shown))
        lines << QStringLiteral("  ") + track;
    if (shown < tracks.size())
        lines << QStringLiteral("  and %1 more").arg(tracks.size() - shown);
}

// When it was taken, in the local time of whoever reads it.
QString TakenText(const QString& created) {
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4}-[0-9]{2}-[0-9]{2})[T ]([0-9]{2}:[0-9]{2}:[0-9]{2})(\\.[0-9]+)?Z?$"));
    const QRegularExpressionMatch match = form.match(created);
    if (!match.hasMatch())
        return {};
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime local = QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    return QLocale().toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ") +
           QLocale().toString(local.time(), QLocale::ShortFormat);
}

// Where it was taken, from ISO 6709 decimal degrees: "48.8577° N, 2.295° E".
QString PlaceText(const QString& location) {
    static const QRegularExpression form(
        QStringLiteral("^([+-][0-9]{1,3}(?:\\.[0-9]+)?)([+-][0-9]{1,3}(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch match = form.match(location);
    bool latOk = false;
    bool lonOk = false;
    const double lat = match.captured(1).toDouble(&latOk);
    const double lon = match.captured(2).toDouble(&lonOk);
    if (!match.hasMatch() || !latOk || !lonOk || std::abs(lat) > 90 || std::abs(lon) > 180)
        return QStringLiteral("has a location");
    // Coordinates in their own notation, whatever the locale's decimal sign.
    const auto degrees = [](double value) {
        return QString::number(std::round(std::abs(value) * 1e4) / 1e4, 'f',
                               QLocale::FloatingPointShortest) +
               QStringLiteral("\u00b0 ");
    };
    return degrees(lat) + (lat < 0 ? u'S' : u'N') + QStringLiteral(", ") + degrees(lon) +
           (lon < 0 ? u'W' : u'E');
}

// A tag the file's writer chose, made safe to show on a line of its own: no line
// breaks or other control characters that would forge or break the lines around it,
// no marks that turn the text's direction, and not longer than a line.
QString TagText(const QString& tag) {
    QString text;
    text.reserve(tag.size());
    for (const QChar c : tag) {
        const bool control = c.category() == QChar::Other_Control ||
                             c.category() == QChar::Separator_Line ||
                             c.category() == QChar::Separator_Paragraph;
        const bool direction = (c.unicode() >= 0x202a && c.unicode() <= 0x202e) ||
                               (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
        if (control)
            text += u' ';
        else if (!direction)
            text += c;
    }
    text = text.simplified();
    if (text.size() > kTitleWidth) {
        qsizetype cut = kTitleWidth - 1;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut) + QStringLiteral("\u2026");
    }
    return text;
}

} // namespace

QString SourceSummary(const MediaFacts& facts, qint64 bytesOnDisk) {
    QStringList lines;
    if (facts.durationSeconds > 0)
        lines << (facts.durationGuessed ? QStringLiteral("Length: about ")
                                        : QStringLiteral("Length: ")) +
                     LengthText(facts.durationSeconds);
    if (facts.hasVideo) {
        const MediaFacts::Stream* video = facts.stream(facts.videoStream);
        AddParts(lines, QStringLiteral("Picture: "),
                 {PictureSize(facts), video != nullptr ? video->codec : QString(), RateText(facts),
                  DepthText(facts), HdrText(facts.transfer), ScanText(facts)});
    }

    const QList<MediaFacts::Stream> sound = facts.streamsOf(MediaFacts::StreamKind::Audio);
    if (sound.isEmpty()) {
        lines << QStringLiteral("Sound: none");
    } else {
        QStringList tracks;
        for (const MediaFacts::Stream& track : sound)
            tracks << SoundTrackText(track,
                                     sound.size() > 1 && track.index == facts.defaultAudioStream);
        AddTracks(lines, QStringLiteral("Sound"), tracks);
    }
    const QList<MediaFacts::Stream> subtitles = facts.streamsOf(MediaFacts::StreamKind::Subtitle);
    if (!subtitles.isEmpty()) {
        QStringList tracks;
        for (const MediaFacts::Stream& track : subtitles)
            tracks << SubtitleTrackText(track);
        AddTracks(lines, QStringLiteral("Subtitles"), tracks);
    }

    if (const QString title = TagText(facts.title); !title.isEmpty())
        lines << QStringLiteral("Title: ") + title;
    if (facts.chapters > 0)
        lines << QStringLiteral("Chapters: %1").arg(facts.chapters);
    if (const QString taken = TakenText(facts.creationTime); !taken.isEmpty())
        lines << QStringLiteral("Taken: ") + taken;
    if (!facts.location.isEmpty())
        lines << QStringLiteral("Place: ") + PlaceText(facts.location);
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
