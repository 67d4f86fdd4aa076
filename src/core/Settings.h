// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace clipvane {

// The per-user store of remembered choices: text values under the group "Clipvane" of
// the application "Quillmere", kept in an INI file. Every value is text; readers convert
// with ToTruth/ToInteger, which fail the calling step on a value of the wrong form.
class Settings {
public:
    // The user's own store in the configuration folder.
    Settings();
    // A store in the given INI file (tests give each test its own).
    explicit Settings(const QString& iniFile);
    ~Settings();

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The stored text, or the default when the key is missing.
    QString read(const QString& key, const QString& defaultValue) const;

    // Stores the text; it reaches the disk with the next sync or when the store ends.
    void write(const QString& key, const QString& value);

    // Stores the text and puts it on disk before returning, for the choices that must
    // survive any later end of the program. Throws Failure when the file cannot be written.
    void writeNow(const QString& key, const QString& value);

    // Puts pending writes on disk. Throws Failure when the file cannot be written.
    void sync();

    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_store;
};

// "True"/"False" (any case) or a number (zero is false, any other number true); anything
// else throws Failure("Type mismatch").
bool ToTruth(const QString& value);

// A number rounded to the nearest integer; anything else, or a number outside the range
// of int, throws Failure.
int ToInteger(const QString& value);

// The stored form of a truth value.
QString TruthText(bool value);

} // namespace clipvane
