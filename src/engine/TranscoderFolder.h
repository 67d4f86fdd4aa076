// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace clipvane {

// The folder the transcoder is run from. It must be one only this user can write to, or
// another user could plant an executable there that a run would start unchecked: TEMP
// when it names such a folder, else the user's runtime folder when that qualifies, else a
// new folder of this process's own in the temporary folder (made with a name nobody can
// take first, removed when the process ends). Throws Failure, naming the folders tried,
// when none can be had.
QString TranscoderFolder();

// The user's runtime folder (XDG_RUNTIME_DIR), cleaned, when it is set and private; empty
// otherwise. Never a folder of a fixed name in the shared temporary folder, which another
// user could make first.
QString UserRuntimeFolder();

// TranscoderFolder() + "/ffmpeg.exe". Throws like TranscoderFolder().
QString TranscoderPath();

// Writes the carried transcoder to TranscoderPath() with its run bit when no file is
// there; an existing file is left alone. Throws Failure naming the folder when it cannot.
void PlaceTranscoder();

// Writes a transcoder to path with its run bit: the file from, or the carried one when from
// is empty. Throws Failure naming the folder (or the unreadable file) when it cannot.
void WriteTranscoder(const QString& path, const QString& from = QString());

// The start of the name of every run's own folder made on this machine: the process id of
// the run and a random part follow.
QString RunFolderPrefix();

// Removes the run folders in folder that runs on this machine made and could not remove
// because they were killed: those whose process is gone. Folders of live processes, of
// other machines (a shared TEMP) and of other users are left alone.
void RemoveAbandonedRunFolders(const QString& folder);

// A transcoder of one run, in a folder of its own inside TranscoderFolder(), so it never
// shares the file another run uses and removes. The folder goes with the object; folders
// of killed runs are removed when it is made. Throws Failure when it cannot be made or
// written.
class PrivateTranscoder {
public:
    // from: the transcoder to copy in; empty for the one this program carries.
    explicit PrivateTranscoder(const QString& from = QString());
    ~PrivateTranscoder();
    PrivateTranscoder(const PrivateTranscoder&) = delete;
    PrivateTranscoder& operator=(const PrivateTranscoder&) = delete;

    QString path() const { return m_path; }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

// True when only the current user can write to the folder: it exists, is a folder, is
// owned by the user and is not writable by group or others.
bool IsPrivateFolder(const QString& folder);

// Linux has no short (8.3) names: the path itself when it exists, else the empty text.
QString ShortPathOf(const QString& path);

} // namespace clipvane
