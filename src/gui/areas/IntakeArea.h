// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/FolderWalk.h"
#include "core/ErrorTrap.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace clipvane {

class Dialogs;
class JobListArea;
class Settings;

// The three ways files reach the job list: the open-file dialog ("Add Video File(s)"),
// a whole folder tree filtered by one extension ("Add All Video File(s) In Folder") and
// files or folders dropped on the list. Every way appends at the end of the list and
// never looks for rows that are already there.
class IntakeArea : public QObject {
    Q_OBJECT
public:
    static const QString kAddFilesLocation;
    static const QString kAddAllLocation;
    static const QString kAddFilesTitle;
    static const QString kAddFilesFilter;
    // The second choice of the file dialog, after kAddFilesFilter: FFmpeg reads many
    // containers beyond the seven listed (.mkv and .webm among them).
    static const QString kAllFilesFilter;
    static const QString kFolderTitle;
    // The extension prompt of "Add All", with its two line breaks.
    static QString ExtensionPrompt();

    // window is the one whose pointer shows busy during "Add All".
    IntakeArea(JobListArea& list, QWidget& window, Dialogs& dialogs, Settings& settings,
               ErrorTrap::Reporter reporter, QObject* parent = nullptr);

    // "Add Video File(s)": one chosen file is added as the dialog returned it, several
    // as their normalised folder and name, in the dialog's order.
    void PushButton1_Click();
    // "Add All Video File(s) In Folder": asks for an extension and a folder, then adds the
    // accepted files of the folder's whole tree, level by level, with the window busy.
    void PushButton4_Click();
    // A drop of local files and folders, in the order of the drag data.
    void ListView1_OLEDragDrop(const QStringList& paths);

private:
    // Each walk gets its own hooks: the yield keeps the window answering and is throttled
    // so that a tree of many small folders is not slowed down by the event loop.
    WalkHooks walkHooks() const;

    JobListArea& m_list;
    QWidget& m_window;
    Dialogs& m_dialogs;
    Settings& m_settings;
    ErrorTrap::Reporter m_reporter;
};

} // namespace clipvane
