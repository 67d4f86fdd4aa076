// SPDX-License-Identifier: GPL-3.0-or-later
// The picking of the telling line from the transcoder's error output, which the end of a
// run reports a failure with. The input is what the transcoder wrote.

#include "FuzzCheck.h"

#include "engine/ErrorLine.h"
#include "engine/ErrorTail.h"

#include <QRegularExpression>

#include <climits>

using namespace clipvane;

namespace {

QStringList NonBlankLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString output = QString::fromUtf8(bytes);
    const QStringList lines = NonBlankLines(output);
    const QString picked = TellingErrorLine(output);

    // Some line is picked whenever there is one, and it is (the end of) one of them, whole
    // and trimmed.
    FUZZ_CHECK(picked.isEmpty() == lines.isEmpty());
    FUZZ_CHECK(!picked.contains(QLatin1Char('\n')) && !picked.contains(QLatin1Char('\r')));
    FUZZ_CHECK_EQ(picked, picked.trimmed());
    if (!picked.isEmpty()) {
        const bool ofALine = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
            return line.endsWith(picked);
        });
        FUZZ_CHECK(ofALine);
    }

    // What the run keeps of the output (the bounded tail, as lines) tells the same line as
    // the output itself, as long as the bound cut nothing.
    ErrorTail tail;
    tail.append(bytes);
    if (bytes.size() < 16 * 1024)
        FUZZ_CHECK_EQ(TellingErrorLine(tail.lastLines(INT_MAX)), picked);

    // A telling line followed by FFmpeg's generic closing lines is the one picked, whatever
    // came before it, with its "[muxer @ 0x...]" context taken off.
    const QString closing =
        output + QStringLiteral("\n[mp4 @ 0x55d0c0ffee00] Could not find tag for codec\n"
                                "av_interleaved_write_frame(): Invalid argument\n"
                                "Conversion failed!\n");
    FUZZ_CHECK_EQ(TellingErrorLine(closing), QStringLiteral("Could not find tag for codec"));

    // An unwritten ending is told only when the output says so.
    if (TellsUnwrittenOutput(output))
        FUZZ_CHECK(output.contains(QLatin1String("Error writing trailer of ")) ||
                   output.contains(QLatin1String("Error closing file ")));
    return 0;
}
