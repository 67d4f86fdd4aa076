// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the transcoder with a pace set by each source file. It starts its output at
// the destination (the last argument), then appends its source path to the file named by
// CLIPVANE_FAKE_LOG, so a source in the log has begun its output, and acts on the first line
// of the file named as the source with ".order" added, or else of the source itself:
//   "sleep N"      waits N ms (SIGTERM ends it, leaving the partial output), then finishes
//   "hold"         waits until a file named as the source with ".go" added exists (SIGTERM
//                  ends it, as with sleep), then finishes; fails "never released" after 60 s
//   "fail MESSAGE" prints some chatter and MESSAGE on its error output and exits with 1;
//                  "{input}" in MESSAGE stands for the source as it was given
//   "meet N"       waits until the log holds N sources, that is until N fakes have been
//                  started at once; fails "nobody met" after 20 s
//   anything else  finishes at once
// Finishing completes the output and exits with 0. A source given as an inherited descriptor
// (/proc/self/fd/N) has its order beside the file the descriptor names.
#include "WaitUntil.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const qsizetype input = args.indexOf(QStringLiteral("-i"));
    if (input < 0 || input + 1 >= args.size() || args.size() < 2)
        return 2;
    const QString source = args[input + 1];
    const QString dest = args.last();

    QFile out(dest);
    const bool opened = out.open(QIODevice::WriteOnly);
    if (opened) {
        out.write("partial\n");
        out.flush();
    }
    const QString log = qEnvironmentVariable("CLIPVANE_FAKE_LOG");
    if (!log.isEmpty()) {
        QFile file(log);
        if (file.open(QIODevice::Append))
            file.write(source.toUtf8() + '\n');
    }
    if (!opened)
        return 3;

    // The order stands in a file beside the source when the source is real media.
    QByteArray order;
    QFile orders(source + QStringLiteral(".order"));
    QFile in(source);
    char named[4096];
    const ssize_t length =
        source.startsWith(QStringLiteral("/proc/self/fd/"))
            ? ::readlink(QFile::encodeName(source).constData(), named, sizeof named - 8)
            : -1;
    if (length > 0) {
        std::strcpy(named + length, ".order");
        const int fd = ::open(named, O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && !orders.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(fd);
    }
    if (orders.isOpen() || orders.open(QIODevice::ReadOnly))
        order = orders.readLine().trimmed();
    else if (in.open(QIODevice::ReadOnly))
        order = in.readLine().trimmed();

    if (order.startsWith("fail ")) {
        std::fputs("Input #0, mpeg, from 'clip':\n  Stream #0:0: Video: mpeg1video\n", stderr);
        std::fputs("frame=    1 fps=0.0\r", stderr);
        std::fputs(order.mid(5).replace("{input}", argv[input + 2]).constData(), stderr);
        std::fputs("\n", stderr);
        return 1;
    }
    if (order.startsWith("meet ")) {
        const int count = order.mid(5).toInt();
        const bool met = WaitUntil(
            [&] {
                QFile file(log);
                return file.open(QIODevice::ReadOnly) && file.readAll().count('\n') >= count;
            },
            std::chrono::seconds(20));
        if (!met) {
            std::fputs("nobody met\n", stderr);
            return 1;
        }
    }
    if (order == "hold") {
        const QString go = source + QStringLiteral(".go");
        if (!WaitUntil([&] { return QFile::exists(go); }, std::chrono::seconds(60))) {
            std::fputs("never released\n", stderr);
            return 1;
        }
    }
    if (order.startsWith("sleep ")) {
        const int ms = order.mid(6).toInt();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // The finished result is a copy of the source: real media of the source's length, as
    // the check of every result demands.
    // (A text source, from tests that call the conversion below the source's reading, keeps
    // the text result.)
    QFile whole(source);
    const QByteArray bytes = whole.open(QIODevice::ReadOnly) ? whole.readAll() : QByteArray();
    if (bytes.contains('\0')) {
        out.seek(0);
        out.write(bytes);
        out.resize(bytes.size());
    } else {
        out.write("converted\n");
    }
    return 0;
}
