// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConvertCommand.h"

#include "batch/FolderWalk.h"
#include "batch/JobRunner.h"
#include "batch/RunReport.h"
#include "batch/SizeEstimate.h"
#include "cli/ProfileList.h"
#include "cli/StartArguments.h"
#include "cli/TerminalText.h"
#include "core/Failure.h"
#include "core/LocalName.h"
#include "core/PathHelpers.h"
#include "engine/TranscoderFolder.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane {

namespace {

// A file that failed before its conversion could begin.
ConvertLine FailedLine(const QString& source, const QString& reason) {
    ConvertLine line;
    line.source = source;
    line.reason = reason;
    return line;
}

void writeTo(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The size of a file by its name's own bytes; 0 when it cannot be read.
qint64 FileBytes(const QString& path) {
    struct stat status = {};
    return ::stat(LocalNameBytes(path).constData(), &status) == 0 ? status.st_size : 0;
}

int usageError(const QString& text) {
    writeTo(stderr, QStringLiteral("clipvane: ") + EscapedForTerminal(text) + u'\n');
    return ConvertExit::Usage;
}

QString clockText(qint64 seconds) {
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    const QString mmss =
        QStringLiteral("%1:%2")
            .arg(h > 0 ? QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) : QString::number(m))
            .arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + u':' + mmss : mmss;
}

// Paths read from a list, one per line; a list written on Windows may end lines in CR LF.
// Each line is decoded keeping every byte (LocalNameFromBytes).
QStringList pathsIn(const QByteArray& text) {
    QStringList paths;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        paths.append(LocalNameFromBytes(line));
    }
    return paths;
}

} // namespace

// SIGINT, SIGTERM and SIGHUP turned into an event: the handler only writes the signal's
// number to a pipe, which is all a handler may safely do, and a notifier reads it on the
// main thread. The handlers in place before are put back when this goes.
class SignalPipe {
public:
    explicit SignalPipe(std::function<void(int)> onSignal) {
        if (::pipe2(s_fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(s_fds[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [onSignal = std::move(onSignal)] {
                             unsigned char number = 0;
                             while (::read(s_fds[0], &number, 1) == 1)
                                 onSignal(number);
                         });
        struct sigaction action = {};
        action.sa_handler = &SignalPipe::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < kCount; ++i) {
            // A signal ignored when the program started stays ignored: `nohup` ignores
            // SIGHUP, and a shell ignores SIGINT in the jobs it starts in the background,
            // so that the run goes on when the terminal closes or Ctrl+C is pressed.
            if (::sigaction(kSignals[i], nullptr, &m_previous[i]) != 0 ||
                (!(m_previous[i].sa_flags & SA_SIGINFO) && m_previous[i].sa_handler == SIG_IGN))
                continue;
            m_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
        }
    }
    ~SignalPipe() {
        for (int i = 0; i < kCount; ++i)
            if (m_installed[i])
                ::sigaction(kSignals[i], &m_previous[i], nullptr);
        m_notifier.reset();
        if (s_fds[0] >= 0) {
            ::close(s_fds[0]);
            ::close(s_fds[1]);
            s_fds[0] = s_fds[1] = -1;
        }
    }
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

private:
    static void handle(int number) {
        const int saved = errno;
        const auto byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(s_fds[1], &byte, 1);
        errno = saved;
    }

    static constexpr int kCount = 3;
    static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP};
    static inline int s_fds[2] = {-1, -1};
    struct sigaction m_previous[kCount] = {};
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed[kCount] = {};
};

ConvertLine ConvertLine::from(const QString& source, const ConvertResult& result) {
    ConvertLine line;
    line.source = source;
    if (result.kind == ConvertResult::Kind::Skipped) {
        line.status = Status::Skipped;
        line.output = result.destination;
    } else if (result.kind == ConvertResult::Kind::Converted &&
               result.outcome.kind == ConversionOutcome::Kind::Finished) {
        line.status = Status::Converted;
        line.output = result.destination;
        line.notKept = result.notKept;
    } else if (result.kind == ConvertResult::Kind::Converted &&
               result.outcome.kind == ConversionOutcome::Kind::Cancelled) {
        line.status = Status::Cancelled;
        line.output = result.partial;
    } else {
        line.status = Status::Failed;
        line.reason = RunReport::reasonFor(result, source);
    }
    return line;
}

QString ConvertLine::text() const {
    // Each part escaped, so that whatever a file name or a transcoder's message holds, one
    // file gives one line.
    switch (status) {
    case Status::Converted:
        return QStringLiteral("converted: ") + EscapedForTerminal(source) +
               QStringLiteral(" \u2192 ") + EscapedForTerminal(output);
    case Status::Failed:
        return QStringLiteral("failed: ") + EscapedForTerminal(source) + QStringLiteral(": ") +
               EscapedForTerminal(reason);
    case Status::Skipped:
        return QStringLiteral("skipped: ") + EscapedForTerminal(source) +
               QStringLiteral(" \u2192 ") + EscapedForTerminal(output);
    case Status::Cancelled:
        break;
    }
    if (!output.isEmpty())
        return QStringLiteral("cancelled: ") + EscapedForTerminal(source) +
               QStringLiteral(" \u2192 ") + EscapedForTerminal(output);
    return QStringLiteral("cancelled: ") + EscapedForTerminal(source);
}

QByteArray ConvertLine::json() const {
    QJsonObject object;
    switch (status) {
    case Status::Converted:
        object.insert(QStringLiteral("status"), QStringLiteral("converted"));
        break;
    case Status::Failed:
        object.insert(QStringLiteral("status"), QStringLiteral("failed"));
        break;
    case Status::Cancelled:
        object.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
        break;
    case Status::Skipped:
        object.insert(QStringLiteral("status"), QStringLiteral("skipped"));
        break;
    }
    object.insert(QStringLiteral("source"), source);
    if (!output.isEmpty())
        object.insert(QStringLiteral("output"), output);
    if (status == Status::Failed)
        object.insert(QStringLiteral("reason"), reason);
    if (!notKept.isEmpty())
        object.insert(QStringLiteral("not_kept"), QJsonArray::fromStringList(notKept));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString ProgressLine(int file, int total, double done, qint64 elapsedMs) {
    done = std::clamp(done, 0.0, 1.0);
    QString text = QStringLiteral("File %1 of %2, %3%")
                       .arg(file)
                       .arg(total)
                       .arg(static_cast<int>(done * 100.0));
    // Too early to tell: the first second and the first percent say little about the rest.
    if (done >= 0.01 && elapsedMs >= 1000) {
        const auto left = static_cast<qint64>(
            static_cast<double>(elapsedMs) * (1.0 - done) / done / 1000.0 + 0.5);
        text += QStringLiteral(", %1 left").arg(clockText(left));
    }
    return text;
}

ConvertCommand::ConvertCommand(ConvertRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request)) {}

ConvertCommand::~ConvertCommand() = default;

bool ConvertCommand::collectSources(QString* usageError) {
    // Paths on the command line may be file:// URLs, as a file manager passes them; the
    // lines of a list are paths as they stand.
    QStringList given;
    for (const QString& argument : std::as_const(m_request.paths)) {
        const QString local = LocalPathOfArgument(argument, QDir::currentPath());
        if (!local.isEmpty()) {
            given.append(local);
            continue;
        }
        m_early.append(FailedLine(argument, QStringLiteral("not a local file")));
    }
    if (!m_request.filesFrom.isEmpty()) {
        QFile list;
        // The list is opened by its name's own bytes, which may not be UTF-8.
        const int fd =
            m_request.filesFrom == QStringLiteral("-")
                ? STDIN_FILENO
                : ::open(LocalNameBytes(m_request.filesFrom).constData(), O_RDONLY | O_CLOEXEC);
        const int error = errno;
        const bool open = fd >= 0 && list.open(fd, QIODevice::ReadOnly,
                                               fd == STDIN_FILENO ? QFileDevice::DontCloseHandle
                                                                  : QFileDevice::AutoCloseHandle);
        if (!open) {
            if (fd > STDIN_FILENO)
                ::close(fd);
            const QString why =
                fd < 0 ? QString::fromLocal8Bit(std::strerror(error)) : list.errorString();
            *usageError =
                QStringLiteral("Cannot read the list \"%1\": %2").arg(m_request.filesFrom, why);
            return false;
        }
        given += pathsIn(list.readAll());
    }
    for (const QString& path : std::as_const(given)) {
        // The transcoder is always handed absolute paths: a relative name holding ":"
        // would be read as a protocol.
        const QString absolute = AbsoluteFileSystemPath(path, QDir::currentPath());
        if (IsFolder(absolute)) {
            if (m_request.extension.isEmpty()) {
                *usageError = QStringLiteral("\"%1\" is a folder: give --extension EXT to convert "
                                             "the files with that extension in it.")
                                  .arg(path);
                return false;
            }
            const QStringList found =
                FolderTreeRows(absolute, QStringLiteral("*.") + m_request.extension);
            m_sources += found;
            for (qsizetype i = 0; i < found.size(); ++i)
                m_bases.append(absolute);
        } else if (!PathExists(absolute)) {
            m_early.append(FailedLine(absolute, QStringLiteral("no such file")));
        } else {
            m_sources.append(absolute);
            m_bases.append(QString());
        }
    }
    return true;
}

int ConvertCommand::exec() {
    QString usage;
    if (!collectSources(&usage))
        return usageError(usage);

    m_showProgress = !m_request.quiet && ::isatty(STDERR_FILENO) == 1;
    for (const ConvertLine& line : std::as_const(m_early)) {
        m_allConverted = false;
        printLine(line);
    }
    if (m_sources.isEmpty()) {
        if (m_early.isEmpty() && !m_request.quiet)
            writeTo(stderr, QStringLiteral("clipvane: no files to convert\n"));
        return m_allConverted ? ConvertExit::Converted : ConvertExit::NotAll;
    }

    try {
        m_transcoder = std::make_unique<PrivateTranscoder>(m_request.transcoder);
    } catch (const Failure& failure) {
        writeTo(stderr, QStringLiteral("clipvane: ") + failure.description() +
                            QStringLiteral("\nNo file was converted.\n"));
        return ConvertExit::NotAll;
    }
    m_signals = std::make_unique<SignalPipe>([this](int number) { onSignal(number); });

    JobRunner::Setup setup;
    setup.transcoderPath = m_transcoder->path();
    setup.jobs = m_request.jobs;
    m_jobs = std::make_unique<JobRunner>(setup);
    for (qsizetype i = 0; i < m_sources.size(); ++i)
        m_jobs->append(JobSettings{m_sources.at(i), m_request.profile, m_request.values,
                                   m_request.skipExisting, m_bases.value(i)});
    QEventLoop loop;
    connect(m_jobs.get(), &JobRunner::jobStarted, this, [this](int id) {
        m_progress.fileStarted(id);
        drawProgress();
    });
    connect(m_jobs.get(), &JobRunner::jobProgress, this,
            [this](int id, const TranscodeProgress& progress) {
                m_progress.fileProgressed(id, progress);
                drawProgress();
            });
    connect(m_jobs.get(), &JobRunner::jobFinished, this, &ConvertCommand::onFileFinished);
    // What the converted files' results take, and their share of those sources, for the
    // end of the run.
    int converted = 0;
    qint64 resultBytes = 0;
    qint64 sourceBytes = 0;
    connect(m_jobs.get(), &JobRunner::jobFinished, this,
            [&](int index, const ConvertResult& result) {
                const QString& source = m_sources.at(index);
                if (ConvertLine::from(source, result).status != ConvertLine::Status::Converted)
                    return;
                ++converted;
                resultBytes += FileBytes(result.destination);
                sourceBytes += FileBytes(source);
            });
    connect(m_jobs.get(), &JobRunner::errorReported, this, [](const QString&, const QString& text) {
        writeTo(stderr, QStringLiteral("clipvane: ") + EscapedForTerminal(text) + u'\n');
    });
    connect(m_jobs.get(), &JobRunner::finished, &loop, &QEventLoop::quit);
    QTimer clock;
    clock.setInterval(1000);
    connect(&clock, &QTimer::timeout, this, &ConvertCommand::drawProgress);
    if (m_showProgress)
        clock.start();

    m_progress.start(static_cast<int>(m_sources.size()));
    m_jobs->start();
    loop.exec();
    clock.stop();
    m_showProgress = false;
    clearProgress();

    // Jobs start in list order, so after a signal the waiting ones were never reached;
    // each still gets its line, so that a script can tell every file's end.
    if (m_jobs->stopped()) {
        for (const int id : m_jobs->waitingIds()) {
            ConvertLine line;
            line.status = ConvertLine::Status::Cancelled;
            line.source = m_sources.at(id);
            m_allConverted = false;
            printLine(line);
        }
    }

    // Told on a terminal, as the progress is: what a script reads stays one line a file.
    if (converted > 0 && !m_request.quiet && ::isatty(STDERR_FILENO) == 1)
        writeTo(stderr, QStringLiteral("clipvane: the results take ") +
                            SizeEstimate::resultsText(resultBytes, sourceBytes) + u'\n');

    m_jobs.reset();
    m_transcoder.reset();
    m_signals.reset();
    if (m_signal != 0)
        return 128 + m_signal;
    return m_allConverted ? ConvertExit::Converted : ConvertExit::NotAll;
}

void ConvertCommand::onFileFinished(int index, const ConvertResult& result) {
    m_progress.fileEnded(index);
    const ConvertLine line = ConvertLine::from(m_sources.at(index), result);
    if (line.status != ConvertLine::Status::Converted &&
        line.status != ConvertLine::Status::Skipped)
        m_allConverted = false;
    printLine(line);
}

void ConvertCommand::onSignal(int number) {
    if (m_signal != 0)
        return;
    m_signal = number;
    if (m_jobs)
        m_jobs->stop();
}

void ConvertCommand::printLine(const ConvertLine& line) {
    clearProgress();
    writeTo(stdout, m_request.json ? QString::fromUtf8(line.json() + '\n') : line.text() + u'\n');
    // The line itself ends with the result's name, which scripts read to the end: what the
    // result could not keep is a note on standard error instead.
    if (!m_request.json && !m_request.quiet && !line.notKept.isEmpty())
        writeTo(stderr, QStringLiteral("clipvane: not kept in ") + EscapedForTerminal(line.output) +
                            QStringLiteral(": ") +
                            EscapedForTerminal(line.notKept.join(QStringLiteral(", "))) + u'\n');
    drawProgress();
}

void ConvertCommand::drawProgress() {
    if (!m_showProgress || m_sources.isEmpty() || m_progress.started() == 0)
        return;
    const QString text = ProgressLine(m_progress.started(), m_progress.files(), m_progress.done(),
                                      m_progress.elapsedMs());
    writeTo(stderr, QStringLiteral("\r") + text + QStringLiteral("\x1b[K"));
    m_progressShown = true;
}

void ConvertCommand::clearProgress() {
    if (!m_progressShown)
        return;
    writeTo(stderr, QStringLiteral("\r\x1b[K"));
    m_progressShown = false;
}

int ConvertCommand::run(const ConvertRequest& request) {
    if (request.listProfiles) {
        writeTo(stdout, ProfileListText(PresetStore(PresetStore::userFolder()), request.values,
                                        request.verbose));
        return 0;
    }
    // A reader that goes away (`clipvane ... | head -1`) must not end the program in the
    // middle of a file, leaving its transcoders running: the lines are then lost, but
    // every conversion still ends the usual way.
    std::signal(SIGPIPE, SIG_IGN);
    ConvertCommand command(request);
    return command.exec();
}

} // namespace clipvane
