// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/PresetFile.h"

#include <QString>
#include <QStringList>

namespace clipvane {

// The user's presets: one file each, "NAME.preset", in a folder of their own under the
// user's configuration folder. A preset's name is whatever the user typed, so the file
// name is made from it by percent-encoding every character that could leave the folder,
// hide the file or trouble a file system ("/", ".", "%", control characters, ...); the
// name never becomes a path of its own.
class PresetStore {
public:
    static const QString kSuffix; // ".preset"
    // Longest name, in characters; a longer one is refused rather than cut.
    static constexpr qsizetype kMaxNameLength = 64;

    explicit PresetStore(QString folder);

    // The presets folder of the user's own settings: beside the settings file, in the
    // configuration folder.
    static QString userFolder();
    // The presets folder beside a given settings file.
    static QString folderBeside(const QString& settingsFile);

    const QString& folder() const { return m_folder; }

    // Why the text cannot be a preset's name (empty, too long, a control character, the
    // name of one of the profiles); empty when it can.
    static QString nameProblem(const QString& name);
    // The file name for a valid preset name; the name comes back from it by nameOfFile.
    static QString fileNameFor(const QString& name);
    // The preset name a file name stands for; empty when the file is no preset of ours
    // (not made by fileNameFor from a valid name).
    static QString nameOfFile(const QString& fileName);

    // The names of the saved presets, in the user's alphabetical order.
    QStringList names() const;
    bool contains(const QString& name) const;
    QString pathFor(const QString& name) const;

    PresetFile::Read load(const QString& name) const;
    // Writes the preset, replacing one of the same name in one step (no half-written file
    // is ever seen). Throws Failure when the name is invalid or the file cannot be written.
    void save(const QString& name, const ProfileFormValues& values) const;
    // Throws Failure when the file exists and cannot be removed.
    void remove(const QString& name) const;

private:
    QString m_folder;
};

} // namespace clipvane
