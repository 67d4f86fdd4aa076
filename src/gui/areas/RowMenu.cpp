// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/RowMenu.h"

#include "core/ApplicationTitle.h"
#include "core/PathHelpers.h"
#include "gui/Dialogs.h"
#include "gui/PointerFeedback.h"
#include "gui/areas/JobListArea.h"
#include "gui/desktop/FileOpener.h"

#include <QAction>
#include <QMenu>

namespace clipvane {

// Builds the job list's context menu once and reuses it for every opening. The list's request
// signal leads to popup, which remembers the row under the pointer together with its text and
// enables the items that apply at that moment. A chosen item arrives in trigger, which works out
// its rows afresh, since the list may have changed while the menu was open. Row items go through
// targetRows and list items through rowsWhere, so neither relies on the state popup computed.
RowMenu::RowMenu(JobListArea& list, Dialogs& dialogs, PointerFeedback& pointer, FileOpener& opener,
                 std::function<bool()> running, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_dialogs(dialogs)
    , m_pointer(pointer)
    , m_opener(&opener)
    , m_running(std::move(running)) {
    setObjectName(QStringLiteral("RowMenu"));
    m_menu = new QMenu(&m_list);
    m_menu->setObjectName(QStringLiteral("RowMenu"));
    m_menu->setAccessibleName(QStringLiteral("Rows"));
    const auto add = [this](RowActions::Action which) {
        QAction* action = m_menu->addAction(RowActions::caption(which));
        m_actions.insert(which, action);
        connect(action, &QAction::triggered, this, [this, which] { trigger(which); });
    };
    for (RowActions::Action which : RowActions::rowActions())
        add(which);
    m_menu->addSeparator();
    for (RowActions::Action which : RowActions::listActions())
        add(which);
    connect(&m_list, &JobListArea::rowMenuRequested, this, &RowMenu::popup);
}

// A row without an outcome, such as one not converted yet, gives a default Row. For the kinds that
// leave a file the disk is asked on each call, so a result deleted after the run no longer counts.
RowActions::Row RowMenu::rowState(int row) const {
    RowActions::Row state;
    const std::optional<FileOutcome> outcome = m_list.rowOutcome(row);
    if (!outcome)
        return state;
    state.mark = outcome->kind;
    // The file the run left: the result of a converted or skipped file, what a cancelled
    // one wrote; a failed one leaves nothing, and its detail is a reason, not a path.
    const bool leavesFile = outcome->kind == FileOutcome::Kind::Converted ||
                            outcome->kind == FileOutcome::Kind::Skipped ||
                            outcome->kind == FileOutcome::Kind::Cancelled;
    state.fileOnDisk = leavesFile && IsFile(outcome->detail);
    return state;
}

void RowMenu::popup(const QPoint& globalPosition, int row) {
    // Emptied first so that a request with row -1, or one past the end, leaves no target from an
    // earlier opening.
    m_rows.clear();
    m_rowTexts.clear();
    if (row >= 0 && row < m_list.rowCount()) {
        m_rows.append(row);
        m_rowTexts.append(m_list.rowText(row));
    }
    RowActions::Situation situation;
    for (int r : std::as_const(m_rows))
        situation.selected.append(rowState(r));
    for (int r = 0; r < m_list.rowCount(); ++r)
        situation.all.append(rowState(r));
    situation.busy = m_pointer.isBusy();
    // Calling an empty std::function throws, so a menu built without this callback counts as not
    // running.
    situation.running = m_running && m_running();
    // Every item is set either way, because the actions keep their enabled state from one opening
    // to the next.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(RowActions::applies(it.key(), situation));
    m_menu->popup(globalPosition);
}

// Compares text by position: if the menu opened on row 2 holding a.flv and row 2 now holds b.flv,
// the result is empty and the row items do nothing. A moved file is not searched for at its new
// place.
QList<int> RowMenu::targetRows() const {
    QList<int> rows;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_list.rowText(m_rows.at(i)) == m_rowTexts.at(i))
            rows.append(m_rows.at(i));
    return rows;
}

QList<int> RowMenu::rowsWhere(bool (*test)(const RowActions::Row&)) const {
    QList<int> rows;
    for (int r = 0; r < m_list.rowCount(); ++r)
        if (test(rowState(r)))
            rows.append(r);
    return rows;
}

void RowMenu::trigger(RowActions::Action which) {
    const QList<int> rows = targetRows();
    switch (which) {
    case RowActions::Action::OpenResult:
        for (int row : rows) {
            // The mark can be cleared while the menu is open, so a missing outcome yields a
            // default one instead of an access to an empty optional.
            const QString file = m_list.rowOutcome(row).value_or(FileOutcome{}).detail;
            if (!m_opener->openFile(file))
                m_dialogs.message(ApplicationTitle(),
                                  QStringLiteral("The desktop has no program to open ") + file +
                                      QStringLiteral(" with."),
                                  Dialogs::Icon::Warning);
        }
        return;
    case RowActions::Action::ShowInFolder:
        for (int row : rows)
            m_opener->showInFolder(m_list.rowOutcome(row).value_or(FileOutcome{}).detail);
        return;
    case RowActions::Action::WhyDidItFail:
        for (int row : rows)
            if (const std::optional<FileOutcome> outcome = m_list.rowOutcome(row))
                m_dialogs.message(ApplicationTitle(), outcome->failureText(m_list.rowText(row)),
                                  Dialogs::Icon::Warning);
        return;
    case RowActions::Action::ConvertAgain:
        if (!rows.isEmpty())
            emit convertAgainRequested(rows);
        return;
    case RowActions::Action::RemoveFromList:
        m_list.removeRows(rows);
        return;
    case RowActions::Action::RemoveConvertedRows:
        // All positions are collected before the call, so they refer to the list as it was before
        // any removal shifts it.
        m_list.removeRows(rowsWhere(&RowActions::isConverted));
        return;
    case RowActions::Action::ConvertFailedFilesAgain: {
        // Gathered at the click, so files that failed after the menu opened are included.
        const QList<int> failed = rowsWhere(&RowActions::isFailed);
        if (!failed.isEmpty())
            emit convertAgainRequested(failed);
        return;
    }
    }
}

} // namespace clipvane
