// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/ConvertResult.h"

#include <QString>
#include <QStringList>

namespace clipvane {

// How one file of a run ended, as its row in the job list tells it.
struct FileOutcome {
    enum class Kind {
        Converted,  // the output is complete
        Failed,     // the transcoder ran and did not convert it
        Cancelled,  // ended by the user ("Cancel", "Stop" or closing the window)
        NotStarted, // refused before the transcoder ran
        Skipped,    // its result existed already (detail: the result)
        Stopped,    // the run was stopped before it reached the file
    };

    Kind kind = Kind::NotStarted;
    // For a converted file, where the output is; otherwise why it was not converted, in
    // the words of the run's end message. A cancelled file also tells where the partial
    // result was kept, when it was.
    QString detail;
    // For a file the transcoder failed on, the last lines of what it printed, which tell
    // more than the one line the reason quotes.
    QString transcoderLines = {};
    // For a converted file, what of its source the result's format could not keep.
    QStringList notKept = {};

    // How many of the transcoder's last lines are kept.
    static constexpr int kTranscoderLines = 12;

    bool operator==(const FileOutcome&) const = default;

    // The outcome of one ConvertFLV call; a cancelled conversion names the partial file
    // its output was kept as, if any.
    // With the source, the reason does not name it again (RunReport::reasonFor).
    static FileOutcome of(const ConvertResult& result, const QString& source = QString());
    // A file the run could not hand to the converter at all.
    static FileOutcome notStarted(const QString& reason);
    // A file a stopped run never reached.
    static FileOutcome stopped();

    // The row's tooltip: the source path on the first line, the outcome below it.
    QString toolTip(const QString& source) const;
    // Everything known of why the file was not converted, for the one who asks: the source,
    // the whole reason and the transcoder's last lines.
    QString failureText(const QString& source) const;
};

} // namespace clipvane
