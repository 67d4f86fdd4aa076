// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for a transcoder that reports its progress. Its source file (the argument
// after "-i"), or the file named as the source with ".order" added, is a script, one order
// a line:
//   out TEXT     writes TEXT to the standard output ("\n", "\r" and "\\" are escapes)
//   err TEXT     writes TEXT to the error output
//   drain        waits until the reader has taken everything written to both outputs so
//                far, so that what follows arrives in a read of its own; fails "output not
//                read" after 20 s
//   flood N      writes N bytes of "x" to the standard output, with no line end
//   blocks N     writes N progress blocks to the standard output, as fast as it can
//   exit N       the exit code at the end (0 unless given)
// Any other order fails "unknown order" with exit code 2.
// At the end it writes a small output file at its last argument and exits.
#include "WaitUntil.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

QByteArray Unescape(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The bytes written to fd that its reader has not taken yet. The outputs are pipes, and a
// pipe tells that count at either end.
int Unread(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const qsizetype input = args.indexOf(QStringLiteral("-i"));
    if (input < 0 || input + 1 >= args.size())
        return 2;
    // When the source is real media, the script stands beside it with ".order" added.
    QFile script(args[input + 1] + QStringLiteral(".order"));
    if (!script.exists())
        script.setFileName(args[input + 1]);
    if (!script.open(QIODevice::ReadOnly))
        return 2;

    int exitCode = 0;
    while (!script.atEnd()) {
        QByteArray line = script.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const qsizetype blank = line.indexOf(' ');
        const QByteArray order = blank < 0 ? line : line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (order == "out") {
            WriteAll(STDOUT_FILENO, Unescape(value));
        } else if (order == "err") {
            WriteAll(STDERR_FILENO, Unescape(value));
        } else if (order == "drain") {
            if (!WaitUntil([] { return Unread(STDOUT_FILENO) == 0 && Unread(STDERR_FILENO) == 0; },
                           std::chrono::seconds(20))) {
                std::fputs("output not read\n", stderr);
                return 1;
            }
        } else if (order == "flood") {
            const QByteArray chunk(64 * 1024, 'x');
            for (qint64 left = value.toLongLong(); left > 0; left -= chunk.size())
                WriteAll(STDOUT_FILENO, left >= chunk.size() ? chunk : chunk.left(left));
        } else if (order == "blocks") {
            QByteArray batch;
            const int count = value.toInt();
            for (int i = 1; i <= count; ++i) {
                batch += "out_time_us=" + QByteArray::number(i) + "\nspeed=1x\nprogress=continue\n";
                if (batch.size() > 60000 || i == count) {
                    WriteAll(STDOUT_FILENO, batch);
                    batch.clear();
                }
            }
        } else if (order == "exit") {
            exitCode = value.toInt();
        } else if (!order.isEmpty()) {
            // Ignored, a misspelt order would pass as a script that asked for nothing.
            std::fputs("unknown order\n", stderr);
            return 2;
        }
    }
    // The result is a copy of real media when the source is such, so that it passes the
    // check every finished result gets; a text script gives a line of text.
    QFile out(args.last());
    QFile whole(args[input + 1]);
    const QByteArray bytes = whole.open(QIODevice::ReadOnly) ? whole.readAll() : QByteArray();
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes.contains('\0') ? bytes : QByteArray("converted\n"));
    return exitCode;
}
