#pragma once

#include "support/TestClip.h"

namespace clipvane::bench {

// The source clips of the conversion benchmarks: one second each, stored with light
// compression and a tone of their own, so no two sources are the same file.
inline bool MakeBenchClip(const QString& path, int index) {
    return test::MakeTestClip(
        path, {.seconds = 1,
               .tone = 220 + index,
               .codecArguments = {"-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le"}});
}

} // namespace clipvane::bench
