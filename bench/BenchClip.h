// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ConverterSettings.h"
#include "engine/TranscoderFolder.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"
#include "support/RunToEnd.h"
#include "support/TestClip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace clipvane::bench {

// The shape of the benchmarks' usual source: one second of 640x480 at 30 fps.
inline test::TestClip OneSecondClip() {
    test::TestClip clip;
    clip.seconds = 1;
    return clip;
}

// Makes count clips of that shape named clip0.mkv, clip1.mkv, ... in folder and returns
// their paths; empty, with the reason on the error output, when one cannot be made. Each
// is stored with light compression and has a tone of its own, so no two are the same file.
inline QStringList MakeBenchClips(const QString& folder, int count,
                                  test::TestClip shape = OneSecondClip()) {
    shape.codecArguments = {"-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le"};
    QStringList clips;
    for (int i = 0; i < count; ++i) {
        clips << QDir(folder).filePath(QStringLiteral("clip%1.mkv").arg(i));
        shape.tone = 220 + i;
        if (!test::MakeTestClip(clips.last(), shape)) {
            std::fprintf(stderr, "could not make clip %d\n", i);
            return {};
        }
    }
    return clips;
}

// The clips both front ends' jobs comparisons convert: 16 five-second 1280x720 clips in a
// folder "large" below base, which is made for them.
inline QStringList MakeJobsClips(const QString& base) {
    const QString large = base + QStringLiteral("/large");
    QDir().mkpath(large);
    test::TestClip hd;
    hd.size = QStringLiteral("1280x720");
    hd.rate = QStringLiteral("25");
    hd.seconds = 5;
    return MakeBenchClips(large, 16, hd);
}

// The argument vectors a run with profile hands the transcoder for these clips, with the
// results in folder.
inline QList<QStringList> ArgumentsFor(const QString& profile, const QStringList& clips,
                                       const QString& folder) {
    const std::optional<ProfileRow> row = ProfileTable::rowFor(profile, ProfileFormValues{});
    QList<QStringList> all;
    for (const QString& clip : clips) {
        ConverterSettings s;
        ProfileTable::apply(*row, s);
        s.SourceFile = clip;
        s.DestFile =
            folder + QLatin1Char('/') + QFileInfo(clip).completeBaseName() + row->extension;
        all.append(BuildTranscoderArguments(s, true));
    }
    return all;
}

// The baseline: the carried transcoder run on each vector in turn, in nanoseconds; -1
// unless every run ended well.
inline qint64 Loop(const QList<QStringList>& vectors) {
    PlaceTranscoder();
    const QString program = TranscoderPath();
    QElapsedTimer clock;
    clock.start();
    for (const QStringList& arguments : vectors)
        if (!test::RunToEnd(program, arguments, -1))
            return -1;
    return clock.nsecsElapsed();
}

// One round of a comparison: each side timed twice, one pair inside the other (base, side,
// side, base, or the other way round), so that a steady drift of the machine's speed
// within the round weighs on both sides alike.
struct Round {
    qint64 base1 = -1;
    qint64 side1 = -1;
    qint64 side2 = -1;
    qint64 base2 = -1;

    bool ok() const { return base1 >= 0 && side1 >= 0 && side2 >= 0 && base2 >= 0; }
    double ratio() const {
        return static_cast<double>(side1 + side2) / static_cast<double>(base1 + base2);
    }
};

// The median of values (the mean of the two middle ones for an even count).
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The median over the rounds of each round's side-to-base ratio. The speed of these
// shared machines wanders by up to a fifth from one second to the next, so the two sides
// are compared where they were measured back to back, and the median lets a round that a
// burst of other work disturbed go.
inline double MedianRatio(const std::vector<Round>& rounds) {
    std::vector<double> ratios;
    for (const Round& round : rounds)
        ratios.push_back(round.ratio());
    return Median(std::move(ratios));
}

// Prints "name: median" on out, and on the error output each round's ratio with the
// base's seconds, so that a reader can see how far the rounds spread around the figure.
inline void PrintMedianRatio(QTextStream& out, const char* name, const std::vector<Round>& rounds) {
    QString detail;
    for (const Round& round : rounds)
        detail += QStringLiteral(" %1 (%2 s)")
                      .arg(round.ratio(), 0, 'f', 3)
                      .arg(static_cast<double>(round.base1 + round.base2) / 2e9, 0, 'f', 2);
    std::fprintf(stderr, "%s rounds:%s\n", name, qPrintable(detail));
    out << name << ": " << QString::number(MedianRatio(rounds), 'f', 3) << Qt::endl;
}

} // namespace clipvane::bench
