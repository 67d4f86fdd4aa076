// SPDX-License-Identifier: GPL-3.0-or-later
// What the component costs on top of the transcoder itself: 20 one-second clips are each
// converted through ConvertMedia and by starting the same ffmpeg argument vector directly,
// alternating which goes first; the median over several rounds of the ratio of the total
// times is printed.
//
// result-check-ratio: what checking the results costs next to making them. Each round
// also checks every result the transcoder made directly, as a run does before it puts a
// result in place (reading the result's header and holding it to the source's, which a
// run has read before converting); the median over the rounds of the checks' total time
// over the direct conversions' total time is printed.
#include "BenchClip.h"
#include "engine/Avc.h"
#include "engine/MediaFacts.h"
#include "engine/ResultCheck.h"
#include "engine/TranscoderFolder.h"
#include "support/ConverterFixtures.h"
#include "support/NullProgress.h"
#include "support/RunToEnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace clipvane;

namespace {

constexpr int kClips = 20;
constexpr int kRounds = 5;

qint64 ThroughComponent(Avc& avc, const ConverterSettings& s) {
    QElapsedTimer clock;
    clock.start();
    test::FillAvc(avc, s);
    avc.ConvertMedia(true);
    const qint64 elapsed = clock.nsecsElapsed();
    return avc.lastOutcome().kind == ConversionOutcome::Kind::Finished ? elapsed : -1;
}

qint64 Direct(const QString& program, const ConverterSettings& s) {
    QElapsedTimer clock;
    clock.start();
    const bool ok = test::RunToEnd(program, BuildTranscoderArguments(s, true), -1);
    const qint64 elapsed = clock.nsecsElapsed();
    return ok ? elapsed : -1;
}

// The check of one result against its source; -1 unless the result passes.
qint64 Check(const MediaHeader& source, const QString& result) {
    QElapsedTimer clock;
    clock.start();
    const QString problem =
        CheckResult(source, MediaHeader::read(result), QStringLiteral("avi"), false);
    const qint64 elapsed = clock.nsecsElapsed();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(result), qPrintable(problem));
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
    PlaceTranscoder();
    const QString program = TranscoderPath();

    const QStringList clips = bench::MakeBenchClips(dir.path(), kClips);
    if (clips.isEmpty())
        return 1;

    // A run reads each source before converting it; that read is not part of the check.
    std::vector<MediaHeader> sources;
    for (const QString& clip : clips) {
        const MediaRead read = ReadMediaFacts(clip);
        if (!read.facts) {
            std::fprintf(stderr, "%s cannot be read: %s\n", qPrintable(clip),
                         qPrintable(read.reason));
            return 1;
        }
        sources.push_back(MediaHeader::of(*read.facts));
    }

    QTimer timer;
    test::NullProgress sink;
    Avc avc(&timer, &sink);

    // One untimed pair first, so neither side pays for a cold cache.
    ThroughComponent(avc, test::AviDivXSettings(clips.first(), dir.filePath("warm_a.avi")));
    Direct(program, test::AviDivXSettings(clips.first(), dir.filePath("warm_b.avi")));

    // Several rounds, each over all the clips; their median ratio is printed, so that one
    // conversion slowed by the machine does not decide the figure.
    std::vector<double> ratios;
    std::vector<double> checkRatios;
    for (int round = 0; round < kRounds; ++round) {
        qint64 component = 0;
        qint64 direct = 0;
        qint64 checks = 0;
        for (int i = 0; i < kClips; ++i) {
            const ConverterSettings viaAvc =
                test::AviDivXSettings(clips[i], dir.filePath("a%1-%2.avi").arg(round).arg(i));
            const ConverterSettings viaProcess =
                test::AviDivXSettings(clips[i], dir.filePath("d%1-%2.avi").arg(round).arg(i));
            qint64 a = 0;
            qint64 d = 0;
            if ((i + round) % 2 == 0) {
                a = ThroughComponent(avc, viaAvc);
                d = Direct(program, viaProcess);
            } else {
                d = Direct(program, viaProcess);
                a = ThroughComponent(avc, viaAvc);
            }
            if (a < 0 || d < 0) {
                std::fprintf(stderr, "conversion of clip %d failed\n", i);
                return 1;
            }
            const qint64 c = Check(sources[i], viaProcess.DestFile);
            if (c < 0)
                return 1;
            component += a;
            direct += d;
            checks += c;
        }
        ratios.push_back(static_cast<double>(component) / static_cast<double>(direct));
        checkRatios.push_back(static_cast<double>(checks) / static_cast<double>(direct));
    }

    QTextStream out(stdout);
    out << "convert-overhead-ratio: " << QString::number(bench::Median(ratios), 'f', 3) << Qt::endl;
    out << "result-check-ratio: " << QString::number(bench::Median(checkRatios), 'f', 4)
        << Qt::endl;
    return 0;
}
