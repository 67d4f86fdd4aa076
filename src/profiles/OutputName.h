// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/ResultFile.h"

#include <QString>

#include <functional>
#include <optional>

namespace clipvane {

struct ProfileFormValues;

// How a converted file is named and placed: the source's base name plus the profile's
// extension in the chosen folder, numbered (base0, base1, ...) while the name is taken.
class OutputName {
public:
    // The highest number tried; with the plain name that makes 32,769 candidates.
    static constexpr int kLastNumber = 32767;

    // The file name without its last extension ("a.b.c.flv" gives "a.b.c"); a name
    // without any dot is its own base name.
    static QString baseName(const QString& sourcePath);

    // The folder the result goes to, ending in a separator: Text2 when Option3 is
    // selected ("~/" at its start standing for the home folder), with KeepFolders followed
    // by the source's keptFolder; the source's folder when Option4 is; otherwise empty.
    static QString folderPrefix(const QString& sourcePath, const ProfileFormValues& values,
                                const QString& base = QString());

    // Where below the output folder a source added from the folder base goes when the
    // folders' structure is kept: the source's folder relative to base, without a
    // separator at either end ("trip/day 2"). Empty for a source directly in base, one
    // added on its own (no base), and one that does not lie below base.
    static QString keptFolder(const QString& sourcePath, const QString& base);

    // True when the candidate may not be written: anything at all stands at that path
    // (file, folder, hidden file, symbolic link even when dangling), or it is the source.
    static bool isTaken(const QString& candidate, const QString& sourcePath);

    // True when the candidate is the source file itself.
    static bool isSource(const QString& candidate, const QString& sourcePath);

    // prefix + base + tail, with as much of base as lets the name fit in NAME_MAX bytes: the
    // file system refuses a longer name, and a name near the limit (a long title in a
    // script of three-byte characters) reaches it as soon as anything is added to it. A
    // character is never cut in two: a surrogate pair goes as a whole, a byte of a name
    // that is not UTF-8 (a lone surrogate) as itself.
    static QString fittingName(const QString& prefix, QString base, const QString& tail);

    // The candidate in the folder prefix for a source's base name: the base name trimmed
    // of blanks, the number when there is one (number < 0: none) and the extension, the
    // base name shortened where the whole would not fit in a file name.
    static QString resultName(const QString& prefix, const QString& baseName,
                              const QString& extension, int number = -1);

    // The first candidate that is not taken, or no value when every one is.
    static std::optional<QString>
    findFree(const QString& prefix, const QString& baseName, const QString& extension,
             const std::function<bool(const QString& candidate)>& taken);

    // How an attempt to claim a free candidate ended.
    enum class Claim { Reserved, Taken, Failed };

    // Creates the candidate as an empty file, exclusively (it must not exist yet), so that
    // no other job, run or process can choose the same name before the transcoder writes
    // it. Taken when something got there first; Failed, with the reason in error, when the
    // file cannot be created at all (no such folder, no permission). On success identity
    // tells which file was made, so that it can be recognised at that name later.
    static Claim reserve(const QString& candidate, QString* error = nullptr,
                         FileIdentity* identity = nullptr);
    // The same for the file name inside an open folder.
    static Claim reserveAt(int folder, const QString& name, QString* error = nullptr,
                           FileIdentity* identity = nullptr);

    // Removes leading and trailing blanks (only blanks: other white space is part of a name).
    static QString trimBlanks(const QString& text);
};

} // namespace clipvane
