// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Avc.h"

#include "core/ErrorTrap.h"
#include "core/LocalName.h"
#include "engine/ErrorLine.h"
#include "engine/ErrorTail.h"
#include "engine/OutputFormat.h"
#include "engine/ProgressParser.h"
#include "engine/TranscoderFolder.h"

#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <climits>
#include <cstring>

#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace clipvane {

namespace {

constexpr int kTickIntervalMs = 300;
// How long the transcoder gets after SIGTERM to close its file before it is killed.
constexpr int kTerminateGraceMs = 3000;

// Shared by every component of the process and never reset, so the count shown keeps
// rising from one run to the next.
int g_tickCounter = 0;

int NextTick() {
    g_tickCounter = g_tickCounter == INT_MAX ? 1 : g_tickCounter + 1;
    return g_tickCounter;
}

// A failing step of the component is skipped, never passed to the caller; it is only
// logged for whoever reads the program's error output.
ErrorTrap SilentTrap(const char* location) {
    return ErrorTrap(QString::fromLatin1(location),
                     [](const QString&, const QString& text) { qWarning().noquote() << text; });
}

// Puts `name` for each whole `alias` in `text`. An alias followed by a digit is part of a
// longer descriptor path ("/proc/self/fd/1" in "/proc/self/fd/12") and stays.
void ReplaceDescriptorPath(QString& text, const QString& alias, const QString& name) {
    for (qsizetype at = text.indexOf(alias); at >= 0; at = text.indexOf(alias, at)) {
        const qsizetype end = at + alias.size();
        if (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9') {
            at = end;
            continue;
        }
        text.replace(at, alias.size(), name);
        at += name.size();
    }
}

} // namespace

// Everything one run owns. It lives on the stack of ConvertMedia, so it outlives the
// component when the owner destroys the component from a handler nested in the wait.
struct Avc::Run {
    QProcess process;
    QEventLoop loop;
    QTimer killTimer;
    ErrorTail errors;
    ProgressParser progress;
    TranscodeProgress reported; // what progressChanged last told
    bool cancelled = false;
    bool ownerGone = false;
};

struct Avc::Private {
    QPointer<QTimer> timer;
    ProgressTextSink* progress = nullptr;
    ConverterSettings settings;
    std::optional<MediaFacts> sourceFacts;
    TargetNeeds targetNeeds;
    ConversionOutcome outcome;
    QString commandLine;
    QString transcoderPath;
    bool ownProcessGroup = false;
    int writeDescriptor = -1;
    int inheritedDescriptor = -1; // the write descriptor of the transcoder being started
    int inheritedSource = -1;     // the source's descriptor of that transcoder, if any
    // The descriptor paths the transcoder was given, each with the name it stands for.
    QList<std::pair<QString, QString>> aliases;
    Run* run = nullptr;
};

Avc::Avc(QTimer* timer, ProgressTextSink* progress, QObject* parent)
    : QObject(parent)
    , d(new Private) {
    d->timer = timer;
    d->progress = progress;
    if (timer)
        connect(timer, &QTimer::timeout, this, &Avc::onTick);
}

Avc::~Avc() {
    // The window may close while a file converts. The transcoder is ended rather than
    // left running unwatched from the transcoder folder; SIGTERM lets it close the file.
    if (Run* run = d->run) {
        run->cancelled = true;
        run->ownerGone = true;
        if (run->process.state() != QProcess::NotRunning) {
            run->process.terminate();
            if (!run->process.waitForFinished(kTerminateGraceMs)) {
                run->process.kill();
                run->process.waitForFinished(kTerminateGraceMs);
            }
        }
        run->loop.quit();
        if (d->timer)
            d->timer->stop();
    }
    delete d;
}

void Avc::RateControlBuffer(const QString& StrValue) {
    d->settings.RateControlBuffer = StrValue;
}
void Avc::VideoBitrateTolerance(const QString& StrValue) {
    d->settings.VideoBitrateTolerance = StrValue;
}
void Avc::TargetFormat(const QString& StrValue) {
    d->settings.TargetFormat = StrValue;
}
void Avc::GroupOfPictureSize(const QString& StrValue) {
    d->settings.GroupOfPictureSize = StrValue;
}
void Avc::VideoQuantiserScale(const QString& StrValue) {
    d->settings.VideoQuantiserScale = StrValue;
}
void Avc::MaxVideoBitrate(const QString& StrValue) {
    d->settings.MaxVideoBitrate = StrValue;
}
void Avc::SourceFile(const QString& StrValue) {
    d->settings.SourceFile = StrValue;
}
void Avc::DestFile(const QString& StrValue) {
    d->settings.DestFile = StrValue;
}
void Avc::DeInterlace(bool StrValue) {
    d->settings.DeInterlace = StrValue;
}
void Avc::SameQuality(bool StrValue) {
    d->settings.SameQuality = StrValue;
}
void Avc::VideoSize(const QString& StrValue) {
    d->settings.VideoSize = StrValue;
}
void Avc::VideoBitrate(const QString& StrValue) {
    d->settings.VideoBitrate = StrValue;
}
void Avc::VideoFrameRate(const QString& StrValue) {
    d->settings.VideoFrameRate = StrValue;
}
void Avc::VideoCodec(const QString& StrValue) {
    d->settings.VideoCodec = StrValue;
}
void Avc::VideoFourCCTag(const QString& StrValue) {
    d->settings.VideoFourCCTag = StrValue;
}
void Avc::VideoAspectRatio(const QString& StrValue) {
    d->settings.VideoAspectRatio = StrValue;
}
void Avc::ForceFormat(const QString& StrValue) {
    d->settings.ForceFormat = StrValue;
}
void Avc::AudioBitrate(const QString& StrValue) {
    d->settings.AudioBitrate = StrValue;
}
void Avc::AudioCodec(const QString& StrValue) {
    d->settings.AudioCodec = StrValue;
}
void Avc::AudioFourCCTag(const QString& StrValue) {
    d->settings.AudioFourCCTag = StrValue;
}
void Avc::AudioSamples(const QString& StrValue) {
    d->settings.AudioSamples = StrValue;
}
void Avc::AudioChannels(const QString& StrValue) {
    d->settings.AudioChannels = StrValue;
}

void Avc::ConvertMedia(bool OverWrite) {
    // The descriptor serves this conversion only, whether it runs or is refused.
    const int descriptor = std::exchange(d->writeDescriptor, -1);
    if (d->settings.SourceFile.isEmpty()) {
        emit ErrorEvent(QStringLiteral("No source filename defined"));
        return;
    }
    if (d->settings.DestFile.isEmpty()) {
        emit ErrorEvent(QStringLiteral("No destination filename defined"));
        return;
    }

    ErrorTrap trap = SilentTrap("Avc.ConvertMedia");
    // Without a private transcoder folder there is nowhere to find the transcoder.
    QString transcoder;
    trap.step(100, [&] {
        transcoder = d->transcoderPath.isEmpty() ? TranscoderPath() : d->transcoderPath;
    });
    d->commandLine = BuildCommandLine(d->settings, OverWrite, ShortPathOf(transcoder));

    // Only a regular file counts; a folder or a link of that name is not the transcoder.
    const QFileInfo found(transcoder);
    if (transcoder.isEmpty() || !found.isFile() || found.isSymLink()) {
        emit ErrorEvent(QStringLiteral("Unable to locate ") + QStringLiteral("ffmpeg.exe"));
        return;
    }
    WriteTarget target;
    if (descriptor >= 0) {
        target.path = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
        target.format = OutputFormat::forDestination(d->settings.DestFile, d->settings.ForceFormat);
    }
    // A process's arguments are handed over as UTF-8, which would change a source name
    // that is not UTF-8 into another one. Such a source is opened here by its bytes and
    // the transcoder reads it through the descriptor it inherits.
    ConverterSettings given = d->settings;
    int source = -1;
    if (HoldsNonUtf8Bytes(given.SourceFile)) {
        source =
            ::open(LocalNameBytes(AbsolutePath(given.SourceFile)).constData(), O_PATH | O_CLOEXEC);
        if (source < 0) {
            emit ErrorEvent(QStringLiteral("Cannot open the source: ") +
                            QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        given.SourceFile = QStringLiteral("/proc/self/fd/%1").arg(source);
    }
    const auto closeSource = qScopeGuard([source] {
        if (source >= 0)
            ::close(source);
    });
    d->inheritedDescriptor = descriptor;
    d->inheritedSource = source;
    d->aliases.clear();
    if (descriptor >= 0)
        d->aliases.append({target.path, d->settings.DestFile});
    if (source >= 0)
        d->aliases.append({given.SourceFile, d->settings.SourceFile});
    const QStringList arguments =
        BuildTranscoderArguments(given, OverWrite, d->sourceFacts ? &*d->sourceFacts : nullptr,
                                 d->targetNeeds, descriptor >= 0 ? &target : nullptr);
    // The progress switches ask for a report only; the request itself is unchanged.
    runTranscoder(transcoder, ProgressArguments() + arguments);
}

void Avc::runTranscoder(const QString& program, const QStringList& arguments) {
    ErrorTrap trap = SilentTrap("Avc.RunTranscoder");
    Run run;
    d->run = &run;
    d->outcome = ConversionOutcome{};
    const QString dest = arguments.isEmpty() ? QString() : arguments.last();

    trap.step(100, [&] {
        if (d->timer) {
            d->timer->setInterval(kTickIntervalMs);
            d->timer->start();
        }
    });
    trap.step(102, [&] { waitForTranscoder(run, program, arguments); });
    if (run.ownerGone)
        return; // the component was destroyed inside the wait; `this` is gone
    d->run = nullptr;
    trap.step(104, [&] {
        if (d->timer)
            d->timer->stop();
    });
    trap.step(106, [&] { d->outcome = outcomeOf(run, dest); });
    if (d->outcome.kind == ConversionOutcome::Kind::Finished) {
        // The last block tells where the last frame started; a finished file is whole.
        TranscodeProgress last = run.reported;
        if (last.durationUs >= 0 && last.positionUs < last.durationUs) {
            last.positionUs = last.durationUs;
            emit progressChanged(last);
        }
    }
    d->settings = ConverterSettings{};
    d->aliases.clear();
    d->sourceFacts.reset();
    d->targetNeeds = TargetNeeds{};
    emit transcoderEnded();
    emit Complete();
}

void Avc::waitForTranscoder(Run& run, const QString& program, const QStringList& arguments) {
    QProcess& process = run.process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // The source's name as the transcoder gets it (the argument after "-i"), which its
    // input report prints unescaped. The result's name comes only after that report.
    const qsizetype input = arguments.indexOf(QStringLiteral("-i"));
    if (input >= 0 && input + 1 < arguments.size())
        run.progress.setNames({LocalNameBytes(arguments.at(input + 1))});
    // Both outputs are read as they arrive, so neither piles up in memory however much
    // the transcoder writes; each read is parsed at once and then let go.
    connect(&process, &QProcess::readyReadStandardOutput, &run.loop, [this, &run] {
        run.progress.feed(run.process.readAllStandardOutput());
        reportProgress(run);
    });
    connect(&process, &QProcess::readyReadStandardError, &run.loop, [this, &run] {
        const QByteArray bytes = run.process.readAllStandardError();
        run.errors.append(bytes);
        run.progress.feedErrorOutput(bytes);
        reportProgress(run);
    });
    // The wait ends on the process's own signals, so a finished transcoder is noticed at
    // once; meanwhile the nested loop keeps the window handling its events.
    connect(&process, &QProcess::finished, &run.loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &run.loop, [&run](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            run.loop.quit();
    });
#ifdef Q_OS_UNIX
    // The transcoder never outlives the process that supervises it: however that process
    // ends (killed, out of memory), the kernel kills the transcoder too. The signal is
    // asked for in the child before it runs the transcoder; a supervisor that died before
    // the request took effect is seen as a changed parent, and the child ends at once.
    // The signal comes when the thread that started the child ends; the threads that run
    // conversions live until their transcoders have ended.
    // Runs in the child between fork and exec: only async-signal-safe calls.
    const pid_t supervisor = ::getpid();
    const bool ownGroup = d->ownProcessGroup;
    const int inherited = std::exchange(d->inheritedDescriptor, -1);
    const int source = std::exchange(d->inheritedSource, -1);
    process.setChildProcessModifier([supervisor, ownGroup, inherited, source] {
        if (ownGroup)
            ::setpgid(0, 0);
        // The write descriptor (and a source's) is close-on-exec everywhere else, so no
        // other child (another job's transcoder) inherits it; this one must.
        if (inherited >= 0)
            ::fcntl(inherited, F_SETFD, 0);
        if (source >= 0)
            ::fcntl(source, F_SETFD, 0);
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (::getppid() != supervisor)
            ::_exit(127);
    });
#endif
    run.killTimer.setSingleShot(true);
    run.killTimer.setInterval(kTerminateGraceMs);
    connect(&run.killTimer, &QTimer::timeout, &run.loop, [&run] { run.process.kill(); });

    process.start();
    if (process.state() != QProcess::NotRunning)
        run.loop.exec();
    if (run.ownerGone)
        return;
    run.killTimer.stop();
    const QByteArray errors = process.readAllStandardError();
    run.errors.append(errors);
    run.progress.feedErrorOutput(errors);
    run.progress.finishErrorOutput();
    run.progress.feed(process.readAllStandardOutput());
    reportProgress(run);
}

void Avc::reportProgress(Run& run) {
    const TranscodeProgress now = run.progress.progress();
    if (now == run.reported)
        return;
    run.reported = now;
    emit progressChanged(now);
}

ConversionOutcome Avc::outcomeOf(const Run& run, const QString& dest) const {
    ConversionOutcome outcome;
    const QProcess& process = run.process;
    outcome.exitCode = process.exitCode();
    outcome.errorTail = run.errors.lastLines(INT_MAX);
    if (run.cancelled) {
        outcome.kind = ConversionOutcome::Kind::Cancelled;
    } else if (process.error() == QProcess::FailedToStart) {
        outcome.kind = ConversionOutcome::Kind::Failed;
        outcome.errorTail = process.errorString();
    } else if (process.exitStatus() != QProcess::NormalExit) {
        // Killed from outside or crashed: whatever it printed last is no reason. On this
        // platform the exit code of a process ended by a signal is the signal's number.
        outcome.kind = ConversionOutcome::Kind::Failed;
        outcome.stoppedBySignal = process.exitCode();
    } else if (process.exitCode() != 0 || TellsUnwrittenOutput(outcome.errorTail)) {
        // FFmpeg exits with 0 also when the end of the file could not be written (a full
        // disk while it writes the trailer); such a file is cut off.
        outcome.kind = ConversionOutcome::Kind::Failed;
    } else if (struct stat written;
               ::stat(LocalNameBytes(dest).constData(), &written) != 0 || written.st_size <= 0) {
        // A transcoder that says it succeeded but wrote nothing has not converted the file.
        outcome.kind = ConversionOutcome::Kind::Failed;
        if (outcome.errorTail.isEmpty())
            outcome.errorTail = QStringLiteral("The transcoder wrote no output file.");
    } else {
        outcome.kind = ConversionOutcome::Kind::Finished;
    }
    // The transcoder's messages name the descriptor paths it was given; a reason names the
    // files they stand for.
    for (const auto& [alias, name] : d->aliases)
        ReplaceDescriptorPath(outcome.errorTail, alias, name);
    return outcome;
}

void Avc::CancelConvert() {
    Run* run = d->run;
    if (!run || run->process.state() == QProcess::NotRunning)
        return;
    run->cancelled = true;
    // SIGTERM first so the transcoder closes the file it writes; SIGKILL if it lingers.
    run->process.terminate();
    if (!run->killTimer.isActive())
        run->killTimer.start();
}

void Avc::setSourceFacts(const MediaFacts& facts) {
    d->sourceFacts = facts;
}

void Avc::setTargetNeeds(const TargetNeeds& needs) {
    d->targetNeeds = needs;
}

void Avc::setTranscoderPath(const QString& path) {
    d->transcoderPath = path;
}

void Avc::setWriteDescriptor(int descriptor) {
    d->writeDescriptor = descriptor;
}

void Avc::setOwnProcessGroup(bool own) {
    d->ownProcessGroup = own;
}

ConversionOutcome Avc::lastOutcome() const {
    return d->outcome;
}

QString Avc::lastCommandLine() const {
    return d->commandLine;
}

int Avc::tickCount() {
    return g_tickCounter;
}

void Avc::onTick() {
    const int tick = NextTick();
    if (d->progress)
        d->progress->setProgressText(QStringLiteral("Please wait... ") + QString::number(tick));
    emit Converting();
}

} // namespace clipvane
