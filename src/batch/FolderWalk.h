// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ErrorTrap.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace clipvane {

// What a folder walk calls back into: the window passes QCoreApplication::processEvents as
// yield (wrapped in ThrottledYield, 10 ms) so that it keeps repainting and answering during
// a long walk, and its error report as reporter. Either may be empty. Handlers run from
// yield may start another walk; each walk keeps its own state.
struct WalkHooks {
    std::function<void()> yield;
    ErrorTrap::Reporter reporter;
};

// Wraps yield so that it runs only when at least interval has passed since it last ran. A
// walk offers to yield at every folder and sub-folder; letting the event loop run at each of
// tens of thousands of them costs more than the walk itself, while a few milliseconds
// between runs already keep the window answering.
std::function<void()> ThrottledYield(std::function<void()> yield,
                                     std::chrono::milliseconds interval);

// Location text of the walk's error reports.
QString FolderWalkLocation();

// Extends list (folder paths, each ending with "/") in place with every folder below its
// entries, breadth first: the starting entries, then all their children grouped by parent,
// each parent's children in natural order (NaturalOrder.h), then the grandchildren, and so
// on (only the children when recurse is false). Sub-folders whose names hold bad characters or are
// too long are left out with their trees; a folder that cannot be listed (permission denied,
// vanished) is removed from the list so that none of its files are added. Each folder is walked
// once even when symbolic links make a cycle or lead to the same folder twice.
void GetSubDirectories2016(QStringList& list, bool recurse, const WalkHooks& hooks = {});

// Names (not paths) of the files directly in folder that match the wildcard pattern and
// pass IsOpenableFile, in the order the file system lists them. Hidden files are included,
// folders are not. Matching ignores case; "*" is any run of characters, "?" one character,
// and "*.*" matches every name, also one without a dot. An unreadable folder gives nothing.
QStringList ListFolderFiles(const QString& folder, const QString& pattern);

// The folder ways' test of one listed file: its name does not begin with "~", it can be
// opened and its attribute word is not exactly 34 (a writable hidden file).
bool IsAcceptedFolderFile(const QString& folder, const QString& name);

// The rows that adding a whole folder tree appends: every accepted file matching pattern
// in folder and all folders below it, as NormalizePath of folder "/" name, the chosen
// folder's files first and then level by level; each folder's files in natural order. "Add All"
// passes "*." plus the typed extension, a dropped folder "*.*".
QStringList FolderTreeRows(const QString& folder, const QString& pattern,
                           const WalkHooks& hooks = {});

// The pattern "Add All" looks for with the typed extension: "*." followed by the answer.
// A user who types the extension with its dot (".mp4") or as a pattern ("*.mp4") means the
// extension, so one leading "*." or "." is dropped first; "*" still means every file.
QString AddAllPattern(const QString& answer);

// The rows a drop of local files and folders appends, in the order of the drop: a folder
// (or a link to one) adds the files of its whole tree as FolderTreeRows with "*.*" does, a
// file its path unchanged with no further test, and an item whose metadata cannot be read
// (vanished since the drag began) nothing.
QStringList DroppedItemRows(const QStringList& paths, const WalkHooks& hooks = {});

// A row a drop appends, with the folder it was found in: the dropped folder for the files
// of its tree, empty for a file dropped on its own.
struct DroppedRow {
    QString path;
    QString base;
};
// The same rows as DroppedItemRows, each with its base.
QList<DroppedRow> DroppedItems(const QStringList& paths, const WalkHooks& hooks = {});

} // namespace clipvane
