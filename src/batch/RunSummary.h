// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/FileOutcome.h"

#include <QString>

namespace clipvane {

// The count of one run's files by how they ended, and how long the run took.
struct RunSummary {
    int files = 0; // the rows the run set out to convert
    int converted = 0;
    int failed = 0;
    int cancelled = 0;
    qint64 elapsedMs = 0;
    int skipped = 0; // their result existed already

    bool operator==(const RunSummary&) const = default;

    void count(FileOutcome::Kind kind);
    // Refused files and rows the run never reached (after "Stop" or a close).
    int notStarted() const { return files - converted - failed - cancelled - skipped; }

    // "20 files: 18 converted, 1 failed, 1 cancelled · 12 min 3 s", with the files skipped
    // and those not started named as well when there are any.
    QString text() const;
};

} // namespace clipvane
