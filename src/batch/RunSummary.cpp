// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/RunSummary.h"

#include "batch/RunStatusText.h"

namespace clipvane {

// Tallies how the files of a run ended, one outcome per call of count(), and words the tallies
// with the time taken as a single line, in which skipped and not started files appear only when
// there are some.
void RunSummary::count(FileOutcome::Kind kind) {
    switch (kind) {
    case FileOutcome::Kind::Converted:
        ++converted;
        break;
    case FileOutcome::Kind::Failed:
        ++failed;
        break;
    case FileOutcome::Kind::Cancelled:
        ++cancelled;
        break;
    case FileOutcome::Kind::Skipped:
        ++skipped;
        break;
    // These kinds raise no tally; text() asks notStarted() for its number instead.
    case FileOutcome::Kind::NotStarted:
    case FileOutcome::Kind::Stopped:
        break;
    }
}

QString RunSummary::text() const {
    QString text =
        (files == 1 ? QStringLiteral("1 file: ") : QStringLiteral("%1 files: ").arg(files)) +
        QStringLiteral("%1 converted, %2 failed, %3 cancelled")
            .arg(converted)
            .arg(failed)
            .arg(cancelled);
    if (skipped > 0)
        text += QStringLiteral(", %1 skipped").arg(skipped);
    if (notStarted() > 0)
        text += QStringLiteral(", %1 not started").arg(notStarted());
    // Adding 500 rounds to the nearest second: 1499 ms give 1 s, 1500 ms give 2 s.
    return text + QStringLiteral(" · ") + DurationText((elapsedMs + 500) / 1000);
}

} // namespace clipvane
