// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/RowActions.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

namespace clipvane {

class Dialogs;
class FileOpener;
class JobListArea;
class PointerFeedback;

// The job list's context menu: on the selected row "Open Result", "Show in Folder", "Why
// Did It Fail?", "Convert Again" and "Remove from List"; on the whole list "Remove
// Converted Rows" and "Convert Failed Files Again". Items that do not apply to the rows
// (RowActions) are shown disabled. Converting again is the run's: the menu asks for it.
class RowMenu : public QObject {
    Q_OBJECT
public:
    RowMenu(JobListArea& list, Dialogs& dialogs, PointerFeedback& pointer, FileOpener& opener,
            std::function<bool()> running, QObject* parent = nullptr);

    // Tests hand the desktop a stand-in.
    void setOpener(FileOpener& opener) { m_opener = &opener; }

    QMenu* menu() const { return m_menu; }
    QAction* action(RowActions::Action which) const { return m_actions.value(which); }

    // Shows the menu at a place on the screen for the given row (-1: no row), without
    // waiting for it to close.
    void popup(const QPoint& globalPosition, int row);

signals:
    // The rows whose files are to be converted once more, in list positions from 0.
    void convertAgainRequested(const QList<int>& rows);

private:
    RowActions::Row rowState(int row) const;
    // The rows the row items act on, as long as each still holds the file it held when
    // the menu opened (a run goes on, and rows can be moved, while the menu is open).
    QList<int> targetRows() const;
    void trigger(RowActions::Action which);
    QList<int> rowsWhere(bool (*test)(const RowActions::Row&)) const;

    JobListArea& m_list;
    Dialogs& m_dialogs;
    PointerFeedback& m_pointer;
    FileOpener* m_opener;
    std::function<bool()> m_running;
    QMenu* m_menu = nullptr;
    QMap<RowActions::Action, QAction*> m_actions;
    QList<int> m_rows;
    QStringList m_rowTexts;
};

} // namespace clipvane
