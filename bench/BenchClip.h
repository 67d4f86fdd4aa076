// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestClip.h"

#include <QDir>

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

} // namespace clipvane::bench
