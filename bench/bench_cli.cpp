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
// from the machine warming up; the median of the rounds' ratios is printed.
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
// A round of the first comparison takes 10 to 20 s, one of the second about three minutes.
// The first one's rounds are many: on a shared machine one round's ratio can land anywhere
// from 0.94 to 1.15 of the next one's, and the median of 15 still moved by a percent and
// more from one bench run to another, as much as the overhead it measures.
constexpr int kOverheadRounds = 25;
constexpr int kJobsRounds = 3;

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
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

    std::vector<bench::Round> overhead;
    for (int round = 0; round < kOverheadRounds; ++round) {
        const auto folder = [&](const char* name) {
            const QString path =
                dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(round));
            QDir().mkpath(path);
            return path;
        };
        bench::Round timed;
        timed.base1 = bench::Loop(bench::ArgumentsFor(kOverheadProfile, clips, folder("loop1")));
        timed.side1 = Cli(kOverheadProfile, clips, folder("cli1"), 1);
        timed.side2 = Cli(kOverheadProfile, clips, folder("cli2"), 1);
        timed.base2 = bench::Loop(bench::ArgumentsFor(kOverheadProfile, clips, folder("loop2")));
        if (!timed.ok())
            return 1;
        overhead.push_back(timed);
    }
    bench::PrintMedianRatio(out, "cli-overhead-ratio", overhead);

    const QStringList largeClips = bench::MakeJobsClips(dir.path());
    if (largeClips.isEmpty())
        return 1;
    // Here the base is the side with two jobs: the ratio is how much longer one job takes.
    std::vector<bench::Round> jobs;
    for (int round = 0; round < kJobsRounds; ++round) {
        const auto folder = [&](const char* name) {
            return dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(round));
        };
        bench::Round timed;
        timed.side1 = Cli(kJobsProfile, largeClips, folder("one1"), 1);
        timed.base1 = Cli(kJobsProfile, largeClips, folder("two1"), 2);
        timed.base2 = Cli(kJobsProfile, largeClips, folder("two2"), 2);
        timed.side2 = Cli(kJobsProfile, largeClips, folder("one2"), 1);
        if (!timed.ok())
            return 1;
        jobs.push_back(timed);
    }
    bench::PrintMedianRatio(out, "cli-jobs-speedup", jobs);
    return 0;
}
