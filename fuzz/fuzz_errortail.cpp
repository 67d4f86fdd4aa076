// SPDX-License-Identifier: GPL-3.0-or-later
// The tail of the transcoder's error output, which the run reports a failure from. The
// first bytes of the input choose the tail's capacity, the number of lines asked for and
// the size of the reads; the rest is what the transcoder wrote.

#include "FuzzCheck.h"

#include "engine/ErrorTail.h"

using namespace clipvane;

namespace {

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

// What lastLines must give, read from the whole output: the last `count` non-empty lines
// (trimmed), of those that lie whole inside the last `capacity` bytes. A line counts as
// whole when it starts at the beginning of the output or right after a line break.
QString Expected(const QByteArray& output, qsizetype capacity, int count) {
    const qsizetype kept = std::max<qsizetype>(0, output.size() - capacity);
    QStringList lines;
    qsizetype end = output.size();
    while (end >= 0 && lines.size() < count) {
        qsizetype start = end;
        while (start > 0 && !IsBreak(output[start - 1]))
            --start;
        if (start < kept || (start == kept && kept > 0 && !IsBreak(output[kept - 1])))
            break;
        const QString line = QString::fromUtf8(output.mid(start, end - start)).trimmed();
        if (!line.isEmpty())
            lines.prepend(line);
        end = start - 1;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const qsizetype capacity = 1 + data[0] % 64;
    const int count = 1 + data[1] % 8;
    const qsizetype readSize = 1 + data[2] % 16;
    const QByteArray output = fuzz::Bytes(data + 3, size - 3);

    ErrorTail chunked(capacity);
    for (qsizetype at = 0; at < output.size(); at += readSize)
        chunked.append(output.mid(at, readSize));
    ErrorTail whole(capacity);
    whole.append(output);

    const QString lines = chunked.lastLines(count);
    // How the output arrived does not matter.
    FUZZ_CHECK_EQ(lines, whole.lastLines(count));
    FUZZ_CHECK(lines.isEmpty() || lines.count(QLatin1Char('\n')) < count);
    FUZZ_CHECK(!lines.contains(QLatin1Char('\r')));
    FUZZ_CHECK(!lines.contains(QStringLiteral("\n\n")));
    FUZZ_CHECK_EQ(lines, Expected(output, capacity, count));
    return 0;
}
