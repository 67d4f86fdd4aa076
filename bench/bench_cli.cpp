// SPDX-License-Identifier: GPL-3.0-or-later
// What converting from the command line costs, and what running jobs side by side gains.
//
// cli-overhead-ratio: 20 one-second clips converted by `clipvane --convert --jobs 1` (the
// program starting, placing its own transcoder, the per-file mapping, names and lines)
// against starting the same ffmpeg argument vectors one after another with QProcess.
//
// cli-jobs-speedup: 16 five-second 1280x720 clips converted to "AVI (MPEG4-XviD-Best
// Quality)" with --jobs 1 and with --jobs 2, in the same run: the time of one job over
// the time of two.
//
// Each comparison alternates its sides (a, b, b, a) over several rounds, so neither gains
// from the machine warming up; noise only ever adds time, so the fastest of each side is
// compared.
#include "BenchClip.h"
#include "engine/ConverterSettings.h"
#include "engine/TranscoderFolder.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"
#include "support/RunToEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace clipvane;

namespace {

const QString kOverheadProfile = QStringLiteral("AVI (MPEG4-DivX-Compatible)");
const QString kJobsProfile = QStringLiteral("AVI (MPEG4-XviD-Best Quality)");

// One whole `clipvane --convert` call; -1 unless it converted every clip.
qint64 Cli(const QString& profile, const QStringList& clips, const QString& folder, int jobs) {
    QDir().mkpath(folder);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(CLIPVANE_PROGRAM),
                  QStringList{"--convert", "--quiet", "--profile", profile, "--output-folder",
                              folder, "--jobs", QString::number(jobs)} +
                      clips);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "clipvane failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    const qint64 elapsed = clock.nsecsElapsed();
    if (QDir(folder).entryList(QDir::Files).size() != clips.size()) {
        std::fprintf(stderr, "clipvane left files out in %s\n", qPrintable(folder));
        return -1;
    }
    return elapsed;
}

double Fastest(const std::vector<qint64>& times) {
    return static_cast<double>(*std::min_element(times.begin(), times.end()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("TEMP", QFile::encodeName(dir.path()));
    QTextStream out(stdout);

    const QString small = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(small);
    const QStringList clips = bench::MakeBenchClips(small, 20);
    if (clips.isEmpty())
        return 1;
    // One untimed conversion of each side first, so neither pays for a cold cache.
    QDir().mkpath(dir.filePath(QStringLiteral("warm-loop")));
    if (bench::Loop(bench::ArgumentsFor(kOverheadProfile, clips.mid(0, 1),
                                        dir.filePath(QStringLiteral("warm-loop")))) < 0)
        return 1;
    if (Cli(kOverheadProfile, clips.mid(0, 1), dir.filePath(QStringLiteral("warm-cli")), 1) < 0)
        return 1;

    std::vector<qint64> loops;
    std::vector<qint64> clis;
    for (int round = 0; round < 5; ++round) {
        const auto folder = [&](const char* name) {
            const QString path =
                dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(round));
            QDir().mkpath(path);
            return path;
        };
        const qint64 loop1 =
            bench::Loop(bench::ArgumentsFor(kOverheadProfile, clips, folder("loop1")));
        const qint64 cli1 = Cli(kOverheadProfile, clips, folder("cli1"), 1);
        const qint64 cli2 = Cli(kOverheadProfile, clips, folder("cli2"), 1);
        const qint64 loop2 =
            bench::Loop(bench::ArgumentsFor(kOverheadProfile, clips, folder("loop2")));
        if (loop1 < 0 || loop2 < 0 || cli1 < 0 || cli2 < 0)
            return 1;
        loops.insert(loops.end(), {loop1, loop2});
        clis.insert(clis.end(), {cli1, cli2});
    }
    out << "cli-overhead-ratio: " << QString::number(Fastest(clis) / Fastest(loops), 'f', 3)
        << Qt::endl;

    const QString large = dir.filePath(QStringLiteral("large"));
    QDir().mkpath(large);
    QStringList largeClips;
    for (int i = 0; i < 16; ++i) {
        largeClips << QDir(large).filePath(QStringLiteral("clip%1.mkv").arg(i));
        test::TestClip clip;
        clip.size = QStringLiteral("1280x720");
        clip.rate = QStringLiteral("25");
        clip.seconds = 5;
        clip.tone = 220 + i;
        clip.codecArguments = {"-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le"};
        if (!test::MakeTestClip(largeClips.last(), clip))
            return 1;
    }
    std::vector<qint64> ones;
    std::vector<qint64> twos;
    for (int round = 0; round < 3; ++round) {
        const auto folder = [&](const char* name) {
            return dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(round));
        };
        const qint64 one1 = Cli(kJobsProfile, largeClips, folder("one1"), 1);
        const qint64 two1 = Cli(kJobsProfile, largeClips, folder("two1"), 2);
        const qint64 two2 = Cli(kJobsProfile, largeClips, folder("two2"), 2);
        const qint64 one2 = Cli(kJobsProfile, largeClips, folder("one2"), 1);
        if (one1 < 0 || one2 < 0 || two1 < 0 || two2 < 0)
            return 1;
        ones.insert(ones.end(), {one1, one2});
        twos.insert(twos.end(), {two1, two2});
    }
    out << "cli-jobs-speedup: " << QString::number(Fastest(ones) / Fastest(twos), 'f', 3)
        << Qt::endl;
    return 0;
}
