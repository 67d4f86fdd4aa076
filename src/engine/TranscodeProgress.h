// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <limits>

namespace clipvane {

// How far the transcoder has got with the file it converts.
struct TranscodeProgress {
    qint64 positionUs = -1; // time of the source converted so far; -1: unknown
    qint64 durationUs = -1; // the source's duration; -1: unknown (still image, stream)
    double speed = 0.0;     // seconds of source converted per second; 0: unknown

    bool operator==(const TranscodeProgress&) const = default;
};

// The share of the source converted, 0 to 100 (a finished file's last position may pass
// the duration by a frame); -1 when position or duration is unknown.
inline int PercentOf(const TranscodeProgress& progress) {
    if (progress.positionUs < 0 || progress.durationUs <= 0)
        return -1;
    if (progress.positionUs >= progress.durationUs)
        return 100;
    // Exact in whole numbers while the position times 100 fits (positions up to about three
    // years); past that a double is exact far beyond one per cent.
    if (progress.positionUs <= std::numeric_limits<qint64>::max() / 100)
        return static_cast<int>(progress.positionUs * 100 / progress.durationUs);
    return static_cast<int>(double(progress.positionUs) / double(progress.durationUs) * 100.0);
}

} // namespace clipvane
