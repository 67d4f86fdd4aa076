// Stands in for a transcoder that reports its progress. Its source file (the argument
// after "-i") is a script, one order a line:
//   out TEXT     writes TEXT to the standard output ("\n", "\r" and "\\" are escapes)
//   err TEXT     writes TEXT to the error output
//   sleep N      waits N ms, so that what follows arrives in a read of its own
//   flood N      writes N bytes of "x" to the standard output, with no line end
//   blocks N     writes N progress blocks to the standard output, as fast as it can
//   exit N       the exit code at the end (0 unless given)
// At the end it writes a small output file at its last argument and exits.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <thread>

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

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const qsizetype input = args.indexOf(QStringLiteral("-i"));
    if (input < 0 || input + 1 >= args.size())
        return 2;
    QFile script(args[input + 1]);
    if (!script.open(QIODevice::ReadOnly))
        return 2;

    int exitCode = 0;
    while (!script.atEnd()) {
        QByteArray line = script.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const qsizetype blank = line.indexOf(' ');
        const QByteArray order = line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (order == "out") {
            WriteAll(STDOUT_FILENO, Unescape(value));
        } else if (order == "err") {
            WriteAll(STDERR_FILENO, Unescape(value));
        } else if (order == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(value.toInt()));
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
        }
    }
    QFile out(args.last());
    if (out.open(QIODevice::WriteOnly))
        out.write("converted\n");
    return exitCode;
}
