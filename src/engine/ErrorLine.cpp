#include "engine/ErrorLine.h"

#include <QList>
#include <QRegularExpression>

namespace clipvane {

namespace {

// "[rm @ 0x55f8c618f440] " in front of a line names the part of FFmpeg that wrote it;
// the address means nothing to a user and differs from run to run.
QStringView WithoutContext(QStringView line) {
    static const QRegularExpression context(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-fA-F]+\\]\\s*"));
    for (;;) {
        const QRegularExpressionMatch match = context.match(line);
        if (!match.hasMatch())
            return line;
        line = line.mid(match.capturedLength()).trimmed();
    }
}

bool StartsWithAny(QStringView line, std::initializer_list<const char*> starts) {
    for (const char* start : starts)
        if (line.startsWith(QLatin1String(start)))
            return true;
    return false;
}

// Lines FFmpeg writes on the way out of every failure, after the line that tells why,
// and lines that tell nothing about a failure at all.
bool IsGeneric(QStringView line) {
    static const QRegularExpression streamSummary(
        QStringLiteral("^video:\\S* audio:\\S* .*muxing overhead"));
    if (line == QLatin1String("Conversion failed!"))
        return true;
    if (StartsWithAny(line, {
                                // follow-ups that repeat an error told just before
                                "av_interleaved_write_frame():",
                                "Error initializing output stream",
                                "Could not write header for output file",
                                "Last message repeated",
                                // progress and the closing summary
                                "frame=",
                                "size=",
                                // the ending of a cancelled run
                                "Exiting normally, received signal",
                                // an encoder's figures when it is closed
                                "Qavg:",
                            }))
        return true;
    if (line.contains(QLatin1String("frames left in the queue on closing")))
        return true;
    return streamSummary.match(line).hasMatch();
}

// The closing statistics of the x264 encoder, one line per figure.
bool IsEncoderStatistics(QStringView context, QStringView line) {
    if (!context.startsWith(QLatin1String("[libx264 @")))
        return false;
    return StartsWithAny(line, {"frame I:",      "frame P:", "frame B:",   "consecutive B-frames:",
                                "mb I ",         "mb P ",    "mb B ",      "final ratefactor:",
                                "8x8 transform", "coded y,", "i16 v,h",    "i8 v,h",
                                "i4 v,h",        "i8c dc",   "Weighted P", "ref P ",
                                "ref B ",        "kb/s:",    "direct mvs", "field mbs",
                                "SSIM",          "PSNR"});
}

QList<QStringView> LinesOf(QStringView text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // Progress lines end in a carriage return; the next text starts a line of its own.
        if (i == text.size() || text.at(i) == u'\n' || text.at(i) == u'\r') {
            const QStringView line = text.mid(start, i - start).trimmed();
            if (!line.isEmpty())
                lines.append(line);
            start = i + 1;
        }
    }
    return lines;
}

} // namespace

QString TellingErrorLine(QStringView errorOutput) {
    const QList<QStringView> lines = LinesOf(errorOutput);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QStringView text = WithoutContext(*it);
        if (text.isEmpty() || IsGeneric(text) || IsEncoderStatistics(*it, text))
            continue;
        return text.toString();
    }
    if (lines.isEmpty())
        return QString();
    const QStringView last = WithoutContext(lines.last());
    return (last.isEmpty() ? lines.last() : last).toString();
}

bool TellsUnwrittenOutput(QStringView errorOutput) {
    for (const QStringView line : LinesOf(errorOutput)) {
        const QStringView text = WithoutContext(line);
        if (text.startsWith(QLatin1String("Error writing trailer of ")) ||
            text.startsWith(QLatin1String("Error closing file ")))
            return true;
    }
    return false;
}

} // namespace clipvane
