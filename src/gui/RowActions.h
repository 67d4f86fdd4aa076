// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/FileOutcome.h"

#include <QList>
#include <QString>

#include <optional>

namespace clipvane {

// What the job list's context menu offers, and which of its items apply to the rows as
// they stand: the window builds the menu from this and disables what does not apply.
class RowActions {
public:
    enum class Action {
        // On the selected rows:
        OpenResult,
        ShowInFolder,
        WhyDidItFail,
        ConvertAgain,
        RemoveFromList,
        // On the whole list:
        RemoveConvertedRows,
        ConvertFailedFilesAgain,
    };

    // One row as the menu sees it: how its file ended in the last run that reached it
    // (none: not yet), and whether the file that run left (the result, or the partial
    // result of a cancelled conversion) is still on disk.
    struct Row {
        std::optional<FileOutcome::Kind> mark;
        bool fileOnDisk = false;
    };

    struct Situation {
        QList<Row> selected;
        QList<Row> all;
        bool busy = false;    // the window shows the busy pointer: rows are not removed
        bool running = false; // a run is converting: no second one starts
    };

    static QList<Action> rowActions();
    static QList<Action> listActions();
    static QString caption(Action action);
    static bool applies(Action action, const Situation& situation);

    // The rows "Remove Converted Rows" removes and "Convert Failed Files Again" converts.
    static bool isConverted(const Row& row);
    static bool isFailed(const Row& row);
};

} // namespace clipvane
