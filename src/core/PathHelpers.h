// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace clipvane {

// Two path dialects: Windows style keeps the backslash rules (a leading run of
// backslashes is a network path); POSIX style uses "/" and a leading "/" is the root.
enum class PathStyle { Windows, Posix };

#ifdef Q_OS_WIN
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

QChar SeparatorOf(PathStyle style = kNativePathStyle);

// Collapses doubled separators in one left-to-right, non-overlapping pass. In Windows
// style a path that starts with a backslash is a network path and keeps exactly two.
QString NormalizePath(const QString& path, PathStyle style = kNativePathStyle);

// The text up to and including the last separator, or empty when there is none.
QString FolderOfPath(const QString& path, PathStyle style = kNativePathStyle);

// The text after the last separator, or the whole text when there is none.
QString FileNameOfPath(const QString& path, PathStyle style = kNativePathStyle);

// True for an existing file or folder (links followed); never fails.
bool PathExists(const QString& path);

// True for an existing folder (links followed); never fails.
bool IsFolder(const QString& path);

// True for an existing regular file (links followed); never fails.
bool IsFile(const QString& path);

// True when the folder has an entry of that name, a link to nothing included; never fails.
bool EntryExists(const QString& path);

// Removes a file; every failure is ignored.
void DeleteFileQuietly(const QString& path);

// Writes the bytes at the start of the file, creating it when missing and keeping any
// longer tail of an existing file. Throws Failure when the file cannot be written.
void WriteBytesToFile(const QByteArray& bytes, const QString& path);

// The default output folder, followed by one separator: the user's desktop folder when it
// exists, else the user's videos folder when that exists, else the home folder (many
// systems have no desktop folder, and a first run must not fail for it). Throws Failure
// when none can be resolved, so it never returns an empty text or a lone separator.
QString DesktopFolder();

// A typed folder as the user means it: "~" alone or at the start of "~/..." stands for
// the home folder; any other text is returned unchanged.
QString ExpandHomeFolder(const QString& folder);

// Exact, case-sensitive search of the job list's rows.
bool ListContainsText(const QStringList& rows, const QString& text);

} // namespace clipvane
