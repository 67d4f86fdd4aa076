// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/RowActions.h"

#include <algorithm>

namespace clipvane {

namespace {

using Kind = FileOutcome::Kind;

// True only if the list has rows and each passes. std::all_of alone is true for an empty range,
// which would enable the selection's items with nothing selected.
template <typename Test> bool AllOf(const QList<RowActions::Row>& rows, Test test) {
    return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), test);
}

// Needs no check for an empty list: std::any_of is already false there.
template <typename Test> bool AnyOf(const QList<RowActions::Row>& rows, Test test) {
    return std::any_of(rows.cbegin(), rows.cend(), test);
}

} // namespace

QList<RowActions::Action> RowActions::rowActions() {
    return {Action::OpenResult, Action::ShowInFolder, Action::WhyDidItFail, Action::ConvertAgain,
            Action::RemoveFromList};
}

QList<RowActions::Action> RowActions::listActions() {
    return {Action::RemoveConvertedRows, Action::ConvertFailedFilesAgain};
}

QString RowActions::caption(Action action) {
    switch (action) {
    case Action::OpenResult:
        return QStringLiteral("Open Result");
    case Action::ShowInFolder:
        return QStringLiteral("Show in Folder");
    case Action::WhyDidItFail:
        return QStringLiteral("Why Did It Fail?");
    case Action::ConvertAgain:
        return QStringLiteral("Convert Again");
    case Action::RemoveFromList:
        return QStringLiteral("Remove from List");
    case Action::RemoveConvertedRows:
        return QStringLiteral("Remove Converted Rows");
    case Action::ConvertFailedFilesAgain:
        return QStringLiteral("Convert Failed Files Again");
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return {};
}

bool RowActions::isConverted(const Row& row) {
    // A skipped file's result was there already: it is done as much as a converted one.
    return row.mark == Kind::Converted || row.mark == Kind::Skipped;
}

// An empty mark equals no kind, so a row that no run has reached counts as neither failed nor
// converted.
bool RowActions::isFailed(const Row& row) {
    return row.mark == Kind::Failed || row.mark == Kind::NotStarted;
}

bool RowActions::applies(Action action, const Situation& situation) {
    const QList<Row>& selected = situation.selected;
    switch (action) {
    case Action::OpenResult:
    case Action::ShowInFolder:
        // One unsuitable row disables the item for the whole selection: with three finished rows
        // of which one has lost its file, the result is false.
        return AllOf(selected, [](const Row& row) { return row.mark && row.fileOnDisk; });
    case Action::WhyDidItFail:
        return AllOf(selected, isFailed);
    case Action::ConvertAgain:
        // Takes any outcome, a converted one too, but one selected row without a mark rules it
        // out. Being busy does not matter here, as it does for removing rows.
        return !situation.running && AllOf(selected, [](const Row& row) { return bool(row.mark); });
    case Action::RemoveFromList:
        // Rows stay while a run reads them by position, as with the Delete key.
        return !situation.busy && !situation.running && !selected.isEmpty();
    case Action::RemoveConvertedRows:
        return !situation.busy && !situation.running && AnyOf(situation.all, isConverted);
    case Action::ConvertFailedFilesAgain:
        // Looks at the whole list, whatever is selected, and one failed row is enough: marks of
        // Converted, Failed and none give true.
        return !situation.running && AnyOf(situation.all, isFailed);
    }
    return false;
}

} // namespace clipvane
