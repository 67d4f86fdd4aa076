// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PathHelpers.h"

#include "core/Failure.h"
#include "core/LocalName.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace clipvane {

namespace {

// Splits, tidies and tests paths, and finds the folders that output goes to by default. The text
// functions work on the separator of the given style and never touch the disk. The tests ask the
// system with the name's raw bytes and answer false on any failure, while WriteBytesToFile and
// DesktopFolder throw Failure instead.
QString CollapseDoubled(QStringView text, QChar separator) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A run is halved rather than reduced to one: "a///b" becomes "a//b", and four separators
        // become two.
        result.append(text[i]);
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator)
            ++i; // the pair becomes one; the pass goes on after the pair
    }
    return result;
}

} // namespace

QChar SeparatorOf(PathStyle style) {
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

QString NormalizePath(const QString& path, PathStyle style) {
    const QChar sep = SeparatorOf(style);
    if (style == PathStyle::Posix || !path.startsWith(sep))
        return CollapseDoubled(path, sep);

    // The whole leading run is skipped and exactly two are put back, so "\\\srv\\a" becomes
    // "\\srv\a", and a single leading backslash is doubled.
    qsizetype first = 1;
    while (first < path.size() && path[first] == sep)
        ++first;
    return QString(2, sep) + CollapseDoubled(QStringView(path).mid(first), sep);
}

QString FolderOfPath(const QString& path, PathStyle style) {
    const qsizetype last = path.lastIndexOf(SeparatorOf(style));
    // The separator stays with the folder, so the folder and FileNameOfPath's result join back to
    // the path: "/a/b" gives "/a/" and "b".
    return last < 0 ? QString() : path.left(last + 1);
}

QString FileNameOfPath(const QString& path, PathStyle style) {
    const qsizetype last = path.lastIndexOf(SeparatorOf(style));
    return last < 0 ? path : path.mid(last + 1);
}

// These go by the name's own bytes (LocalNameBytes), which also keeps a name starting
// with ":" a local path rather than one of Qt's resources.
bool PathExists(const QString& path) {
    struct stat info;
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid during the call. A failed lookup, such as in a folder that may not be searched, also
    // reads as false.
    return !path.isEmpty() && ::stat(LocalNameBytes(path).constData(), &info) == 0;
}

bool IsFolder(const QString& path) {
    struct stat info;
    return !path.isEmpty() && ::stat(LocalNameBytes(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

bool IsFile(const QString& path) {
    struct stat info;
    return !path.isEmpty() && ::stat(LocalNameBytes(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool EntryExists(const QString& path) {
    struct stat info;
    // lstat looks at the link itself, so a link to nothing counts here although PathExists denies
    // it.
    return !path.isEmpty() && ::lstat(LocalNameBytes(path).constData(), &info) == 0;
}

void DeleteFileQuietly(const QString& path) {
    // On a link this removes the link and leaves its target.
    if (!path.isEmpty())
        ::unlink(LocalNameBytes(path).constData());
}

void WriteBytesToFile(const QByteArray& bytes, const QString& path) {
    QFile file(path);
    // ReadWrite creates a missing file without truncating an existing one.
    if (!file.open(QIODevice::ReadWrite))
        throw Failure(
            QStringLiteral("Cannot open %1 for writing: %2").arg(path, file.errorString()));
    // write may only fill QFile's buffer; flushing here brings out an error such as a full disk
    // while it can still be thrown, since close returns nothing.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    file.close();
}

QString DesktopFolder() {
    QString folder;
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::MoviesLocation}) {
        const QString candidate = QStandardPaths::writableLocation(location);
        // writableLocation can name a folder that does not exist, or return an empty text, so each
        // candidate is checked on disk.
        if (IsFolder(candidate)) {
            folder = candidate;
            break;
        }
    }
    if (folder.isEmpty() && IsFolder(QDir::homePath()))
        folder = QDir::homePath();
    if (folder.isEmpty())
        throw Failure(QStringLiteral("Invalid procedure call or argument"));
    const QString native = QDir::toNativeSeparators(folder);
    // A folder of "/" already ends with the separator and must not become "//".
    return native.endsWith(SeparatorOf()) ? native : native + SeparatorOf();
}

QString ExpandHomeFolder(const QString& folder) {
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (folder == QLatin1String("~"))
        return home;
    // Dropping only the "~" keeps the separator, so "~/out" becomes the home folder plus "/out". A
    // form such as "~name/out" is returned unchanged.
    if (folder.startsWith(QLatin1String("~/")) ||
        folder.startsWith(QStringLiteral("~") + SeparatorOf()))
        return home + folder.mid(1);
    return folder;
}

bool ListContainsText(const QStringList& rows, const QString& text) {
    return rows.contains(text, Qt::CaseSensitive);
}

} // namespace clipvane
