// SPDX-License-Identifier: GPL-3.0-or-later
// The source reader on whatever bytes a file may hold: it must never crash or hang, and
// it answers either with facts that hang together or with a reason.

#include "FuzzCheck.h"

#include "engine/MediaFacts.h"

#include <cmath>

using namespace clipvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MediaRead read = ReadMediaFactsFromBytes(fuzz::Bytes(data, size));
    if (!read.facts) {
        FUZZ_CHECK(!read.reason.isEmpty());
        return 0;
    }
    const MediaFacts& facts = *read.facts;
    FUZZ_CHECK(read.reason.isEmpty());
    FUZZ_CHECK(facts.hasVideo || facts.hasAudio());
    FUZZ_CHECK(facts.rotation == 0 || facts.rotation == 90 || facts.rotation == 180 ||
               facts.rotation == 270);
    FUZZ_CHECK(facts.sarNum > 0 && facts.sarDen > 0);
    if (facts.hasVideo) {
        FUZZ_CHECK(facts.width > 0 && facts.height > 0);
        FUZZ_CHECK(facts.stream(facts.videoStream) != nullptr);
        FUZZ_CHECK(std::isfinite(facts.displayAspect()) && facts.displayAspect() > 0);
    }
    if (facts.hasAudio())
        FUZZ_CHECK(facts.stream(facts.defaultAudioStream) != nullptr);
    return 0;
}
