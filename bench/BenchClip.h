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

#include <cstdio>

namespace clipvane::bench {

// The source clips of the conversion benchmarks: one second each, stored with light
// compression and a tone of their own, so no two sources are the same file.
inline bool MakeBenchClip(const QString& path, int index) {
    return test::MakeTestClip(
        path, {.seconds = 1,
               .tone = 220 + index,
               .codecArguments = {"-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le"}});
}

// Makes count clips named clip0.mkv, clip1.mkv, ... in folder and returns their paths;
// empty, with the reason on the error output, when one cannot be made.
inline QStringList MakeBenchClips(const QString& folder, int count) {
    QStringList clips;
    for (int i = 0; i < count; ++i) {
        clips << QDir(folder).filePath(QStringLiteral("clip%1.mkv").arg(i));
        if (!MakeBenchClip(clips.last(), i)) {
            std::fprintf(stderr, "could not make clip %d\n", i);
            return {};
        }
    }
    return clips;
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

} // namespace clipvane::bench
