// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/FileAttributes.h"

#include "core/Failure.h"
#include "core/LocalName.h"

#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipvane {

namespace {

// The last non-empty component of a path ("b" for "/a/b/").
QStringView LastComponent(QStringView path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Read-only when the system refuses this user writing (permission bits, groups, access
// lists, a read-only mount). The administrator may write anything, so for them a file
// without any write bit counts as read-only: it is marked so, as the attribute of the same
// name would be.
bool IsReadOnly(const QByteArray& encoded, const struct stat& info) {
    if (access(encoded.constData(), W_OK) != 0)
        return true;
    return geteuid() == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::optional<int> WordOf(const QString& path, int* error) {
    *error = 0;
    if (path.isEmpty()) {
        *error = ENOENT;
        return std::nullopt;
    }
    const QByteArray encoded = LocalNameBytes(path);
    struct stat own;
    if (lstat(encoded.constData(), &own) != 0) {
        *error = errno;
        return std::nullopt;
    }
    int word = 0;
    struct stat target = own;
    if (S_ISLNK(own.st_mode)) {
        word |= Attribute::ReparsePoint;
        // A dangling link keeps only the bits of the link itself.
        if (stat(encoded.constData(), &target) != 0)
            target = own;
    }
    if (S_ISDIR(target.st_mode))
        word |= Attribute::Folder;
    else if (S_ISREG(target.st_mode))
        word |= Attribute::Archive;
    if (LastComponent(path).startsWith(QLatin1Char('.')))
        word |= Attribute::Hidden;
    if (!S_ISLNK(target.st_mode) && IsReadOnly(encoded, target))
        word |= Attribute::ReadOnly;
    return word;
}

} // namespace

int AttributeWord(const QString& path) {
    int error = 0;
    const std::optional<int> word = WordOf(path, &error);
    if (!word) {
        if (error == ENOENT || error == ENOTDIR)
            throw Failure(QStringLiteral("File not found"));
        if (error == EACCES || error == EPERM)
            throw Failure(QStringLiteral("Permission denied"));
        if (error == ENAMETOOLONG)
            throw Failure(QStringLiteral("Bad file name or number"));
        throw Failure(QStringLiteral("Cannot read the attributes of %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    return *word;
}

std::optional<int> TryAttributeWord(const QString& path) {
    int error = 0;
    return WordOf(path, &error);
}

bool IsOpenableFile(const QString& path) {
    if (path.isEmpty())
        return false;
    // Only the type is checked, never by opening: opening a device can disturb it and
    // opening a FIFO can wait for a writer.
    struct stat info;
    return stat(LocalNameBytes(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool HasBadNameChar(const QString& name) {
    for (const char32_t code : name.toUcs4()) {
        if (code < 32 || (code >= 127 && code <= 159) || code == U'?')
            return true;
    }
    return false;
}

bool IsRootFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    for (const QChar c : path) {
        if (c != QLatin1Char('/'))
            return false;
    }
    return true;
}

} // namespace clipvane
