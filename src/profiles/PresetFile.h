// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/ProfileFormValues.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace clipvane {

// A preset file: the "Custom Format" boxes under a name of their own, as plain UTF-8 text
// that people read, mail and edit ("key = value" lines, "#" comments, a version key).
// A file may come from anyone, so it is read strictly: a damaged file, one from a newer
// version, one whose values would be read as several switches or as a path, and one that
// names a codec or extension the carried FFmpeg cannot write are refused whole, with the
// reason, and nothing of them is used.
class PresetFile {
public:
    // The newest version this program reads. It writes version 1, which every version
    // reads, unless the preset starts from a built-in profile ("based-on", version 2).
    static constexpr int kVersion = 2;
    // No preset file comes near this size; a larger file is not one.
    static constexpr qsizetype kMaxBytes = 16 * 1024;

    struct Read {
        // The custom boxes' values (Combo2 to Combo9, Check1, Check2, Option1, Option2)
        // and the built-in profile it starts from (BasedOn); the output choice is left
        // unset. No value when the file is refused.
        std::optional<ProfileFormValues> values;
        QString error; // why the file is refused, in words for the user
    };

    // Reads a preset file's bytes.
    static Read parse(const QByteArray& bytes);
    // Reads the file at path; a file that cannot be read is refused with the system's reason.
    static Read load(const QString& path);

    // The file's text for the custom boxes' values (a grey check box counts as clear).
    static QByteArray format(const ProfileFormValues& values);

    // Why these values cannot be kept in a preset (a value holding blanks or starting with
    // "-", an extension holding a folder separator, a codec or extension the carried FFmpeg
    // cannot write); empty when they can. parse() refuses files for the same reasons.
    static QString problemWith(const ProfileFormValues& values);
};

} // namespace clipvane
