// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/IntakeArea.h"

#include "core/ApplicationTitle.h"
#include "core/PathHelpers.h"
#include "core/Settings.h"
#include "gui/Dialogs.h"
#include "gui/PickFolder.h"
#include "gui/areas/JobListArea.h"

#include <QCoreApplication>
#include <QWidget>

#include <chrono>

namespace clipvane {

const QString IntakeArea::kAddFilesLocation =
    QStringLiteral("in Clipvane2021/08/31.Form1.PushButton1_Click ");
const QString IntakeArea::kAddAllLocation =
    QStringLiteral("in Clipvane2021/08/31.Form1.PushButton4_Click ");
const QString IntakeArea::kAddFilesTitle =
    QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
const QString IntakeArea::kAddFilesFilter =
    QStringLiteral("Supported Video Files (*.wmv *.flv *.avi *.mpg *.mpeg *.mov *.mp4)");
const QString IntakeArea::kAllFilesFilter = QStringLiteral("All files (*)");
const QString IntakeArea::kFolderTitle = QStringLiteral("Please select folder:");

QString IntakeArea::ExtensionPrompt() {
    // Two line feeds: the input box shows them as the blank line between the two texts.
    return QStringLiteral("Enter file extension to load:\n\n(* for all files, txt for all txt "
                          "files, doc for all doc files, etc.)");
}

IntakeArea::IntakeArea(JobListArea& list, QWidget& window, Dialogs& dialogs, Settings& settings,
                       ErrorTrap::Reporter reporter, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_window(window)
    , m_dialogs(dialogs)
    , m_settings(settings)
    , m_reporter(std::move(reporter)) {}

WalkHooks IntakeArea::walkHooks() const {
    using namespace std::chrono_literals;
    return {ThrottledYield([] { QCoreApplication::processEvents(); }, 10ms), m_reporter};
}

void IntakeArea::PushButton1_Click() {
    ErrorTrap trap(kAddFilesLocation, m_reporter);
    QStringList chosen;
    trap.step(112, [&] {
        chosen = m_dialogs.openFiles(kAddFilesTitle,
                                     kAddFilesFilter + QStringLiteral(";;") + kAllFilesFilter);
    });
    if (trap.test(114, [&] { return chosen.isEmpty(); }))
        return;
    if (trap.test(118, [&] { return chosen.size() == 1; })) {
        trap.step(122, [&] { m_list.append(chosen.first()); });
        return;
    }
    for (const QString& file : chosen) {
        QString path;
        trap.step(136, [&] { path = FolderOfPath(file) + SeparatorOf() + FileNameOfPath(file); });
        trap.step(138, [&] { path = NormalizePath(path); });
        trap.step(140, [&] { m_list.append(path); });
    }
}

void IntakeArea::PushButton4_Click() {
    ErrorTrap trap(kAddAllLocation, m_reporter);
    QString answer;
    trap.step(100, [&] {
        const QString preset = m_settings.read(QStringLiteral("Extension"), QStringLiteral("*"));
        answer =
            m_dialogs.inputText(ApplicationTitle(), ExtensionPrompt(), preset).value_or(QString());
    });
    if (trap.test(102, [&] { return answer.isEmpty(); }))
        return;
    // Stored before the folder is asked for, so cancelling the folder keeps the answer.
    trap.step(104, [&] { m_settings.writeNow(QStringLiteral("Extension"), answer); });
    QString folder;
    trap.step(106, [&] {
        const QString lastFolder = m_settings.read(QStringLiteral("LastFolder"), QString());
        folder = PickFolder(m_dialogs, kFolderTitle, lastFolder);
    });
    if (trap.test(108, [&] { return folder.isEmpty(); }))
        return;
    trap.step(334, [&] { m_settings.writeNow(QStringLiteral("LastFolder"), folder); });

    // Busy from here to the end: the job list refuses removal and clearing meanwhile. A
    // walk started while a conversion run is busy leaves the run's pointer in place at its
    // end: the run reads its rows by position, so they must stay until the run is over
    // (the run cannot end before a walk nested inside it does).
    bool alreadyBusy = false;
    trap.step(114, [&] {
        alreadyBusy = m_window.cursor().shape() == Qt::WaitCursor;
        m_window.setCursor(Qt::WaitCursor);
    });
    QStringList rows;
    // The answer is stored as typed (above); only the pattern forgives a leading dot.
    trap.step(118, [&] { rows = FolderTreeRows(folder, AddAllPattern(answer), walkHooks()); });
    for (const QString& row : rows)
        trap.step(134, [&] { m_list.append(row, folder); });
    trap.step(138, [&] {
        if (!alreadyBusy)
            m_window.setCursor(Qt::ArrowCursor);
    });
}

void IntakeArea::ListView1_OLEDragDrop(const QStringList& paths) {
    // No error trap and no busy pointer: items that vanished are skipped by the walk.
    for (const DroppedRow& row : DroppedItems(paths, walkHooks()))
        m_list.append(row.path, row.base);
}

} // namespace clipvane
