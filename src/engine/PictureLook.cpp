// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PictureLook.h"

#include "core/Failure.h"
#include "core/FileStamp.h"
#include "engine/ConverterSettings.h"
#include "engine/MediaFacts.h"
#include "engine/TranscoderFolder.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <memory>

namespace clipvane {

namespace {

// Enough pictures to see a pulldown's pattern many times over and a field order through
// still scenes; at 25 or 30 a second, ten to twelve seconds of the film.
constexpr int kPictures = 300;
// A look never holds a file's turn up for long: a transcoder that takes longer is ended
// and the file's own flag stands.
constexpr int kLookMilliseconds = 60000;

struct Seen {
    MediaFacts::Scan scan = MediaFacts::Scan::Progressive;
    bool topFieldFirst = true;
};

QMutex& SeenLock() {
    static QMutex lock;
    return lock;
}

QHash<FileStamp, Seen>& SeenFiles() {
    static QHash<FileStamp, Seen> seen;
    return seen;
}

// The transcoder the looks run, in a folder of this process's own; made at the first
// look, removed when the program ends. Null when it cannot be made.
QString LookTranscoder() {
    static const std::unique_ptr<PrivateTranscoder> transcoder = []() {
        try {
            return std::make_unique<PrivateTranscoder>();
        } catch (const Failure&) {
            return std::unique_ptr<PrivateTranscoder>();
        }
    }();
    return transcoder ? transcoder->path() : QString();
}

bool IsTelevisionHeight(int height) {
    return height == 480 || height == 486 || height == 576 || height == 1080 || height == 1088;
}

} // namespace

bool NeedsPictureLook(const MediaFacts& f) {
    // Interlaced video is television's: 480 lines and more. On smaller pictures the
    // detector takes fine moving detail for combing, and the file's flag is trusted.
    if (!f.hasVideo || f.durationSeconds <= 0 || f.height < 480)
        return false;
    const MediaFacts::Stream* video = f.stream(f.videoStream);
    const QString codec = video ? video->codec : QString();
    // Broadcast and disc formats: interlaced, telecined or progressive, whatever they say.
    if (codec == QLatin1String("mpeg2video") || codec == QLatin1String("dvvideo"))
        return true;
    const QStringList containers = f.container.split(u',');
    if (containers.contains(QLatin1String("mpegts")) || containers.contains(QLatin1String("mpeg")))
        return true;
    // Elsewhere (a phone's or a camera's MP4, a Matroska file) a flag that says
    // progressive or interlaced is trusted: the detector reads fine detail in motion
    // as combing, and phones film whole pictures. A file that says nothing is looked at
    // where its size is television's.
    return f.fieldOrder == MediaFacts::FieldOrder::Unknown && IsTelevisionHeight(f.height);
}

bool ReadPictureLook(const QByteArray& report, MediaFacts& facts) {
    int top = 0;
    int bottom = 0;
    int progressive = 0;
    int repeated = 0;
    int frames = 0;
    for (const QByteArray& line : report.split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.startsWith("lavfi.idet.multiple.current_frame=")) {
            const QByteArray kind = text.mid(text.indexOf('=') + 1);
            if (kind == "tff")
                ++top;
            else if (kind == "bff")
                ++bottom;
            else if (kind == "progressive")
                ++progressive;
            ++frames;
        } else if (text.startsWith("lavfi.idet.repeated.current_frame=")) {
            const QByteArray kind = text.mid(text.indexOf('=') + 1);
            if (kind == "top" || kind == "bottom")
                ++repeated;
        }
    }
    const int told = top + bottom + progressive;
    // Too few pictures, or none the detector could tell (a still, a black screen), say
    // nothing either way.
    if (frames < 10 || told < frames / 4)
        return false;
    facts.scanLooked = true;
    facts.topFieldFirst = top >= bottom;
    // A pulldown repeats one field in two frames of every five; a film cut into video
    // now and then still repeats often. Its combed frames read as interlaced, so the
    // repeats are looked at first.
    const double rate = std::max(facts.frameRate, facts.averageFrameRate);
    const bool videoRate = std::abs(rate - 30000.0 / 1001) < 0.05 || std::abs(rate - 30) < 0.05;
    if (videoRate && repeated >= frames / 5 && top + bottom > 0) {
        facts.scan = MediaFacts::Scan::Telecined;
        return true;
    }
    facts.scan =
        top + bottom > progressive ? MediaFacts::Scan::Interlaced : MediaFacts::Scan::Progressive;
    return true;
}

void LookAtPictures(MediaFacts& facts, const QString& path) {
    if (!NeedsPictureLook(facts))
        return;
    const FileStamp stamp = FileStamp::of(path);
    if (!stamp.valid)
        return;
    {
        const QMutexLocker locked(&SeenLock());
        const auto seen = SeenFiles().constFind(stamp);
        if (seen != SeenFiles().constEnd()) {
            facts.scan = seen->scan;
            facts.topFieldFirst = seen->topFieldFirst;
            facts.scanLooked = true;
            return;
        }
    }
    const QString transcoder = LookTranscoder();
    if (transcoder.isEmpty())
        return;
    // From the middle, where a film has left its titles behind; a short clip from its
    // start. Only the detector's per-frame report is read, on the standard output: the
    // error output carries the file's name and tags, which could hold anything.
    const double length = facts.durationSeconds;
    const double rate = std::max(25.0, std::max(facts.frameRate, facts.averageFrameRate));
    const double start = std::max(0.0, length / 2 - kPictures / rate / 2);
    QProcess look;
    look.setStandardInputFile(QProcess::nullDevice());
    look.setStandardErrorFile(QProcess::nullDevice());
    look.start(transcoder, {QStringLiteral("-nostdin"),
                            QStringLiteral("-hide_banner"),
                            QStringLiteral("-v"),
                            QStringLiteral("error"),
                            QStringLiteral("-ss"),
                            QString::number(start, 'f', 3),
                            QStringLiteral("-i"),
                            AbsolutePath(path),
                            QStringLiteral("-map"),
                            QStringLiteral("0:%1").arg(facts.videoStream),
                            QStringLiteral("-an"),
                            QStringLiteral("-sn"),
                            QStringLiteral("-dn"),
                            QStringLiteral("-frames:v"),
                            QString::number(kPictures),
                            QStringLiteral("-vf"),
                            QStringLiteral("idet,metadata=mode=print:file=-"),
                            QStringLiteral("-f"),
                            QStringLiteral("null"),
                            QStringLiteral("-")});
    if (!look.waitForStarted())
        return;
    QByteArray report;
    // The report of 300 frames is some 150 kB: read as it comes, so the pipe never fills.
    while (look.state() != QProcess::NotRunning && report.size() < 4 * 1024 * 1024) {
        if (!look.waitForReadyRead(kLookMilliseconds) && look.state() != QProcess::NotRunning)
            break;
        report += look.readAllStandardOutput();
    }
    if (look.state() != QProcess::NotRunning) {
        look.kill();
        look.waitForFinished();
        return;
    }
    report += look.readAllStandardOutput();
    if (look.exitStatus() != QProcess::NormalExit || look.exitCode() != 0)
        return;
    if (!ReadPictureLook(report, facts))
        return;
    const QMutexLocker locked(&SeenLock());
    SeenFiles().insert(stamp, Seen{facts.scan, facts.topFieldFirst});
}

} // namespace clipvane
