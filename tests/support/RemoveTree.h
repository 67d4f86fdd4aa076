// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdio>

#include <ftw.h>
#include <sys/stat.h>

namespace clipvane::test {

// Removes the tree at root, given as the bytes the system names it by, without following
// its links. Unlike QDir's removal it also reaches names that are not UTF-8.
inline void RemoveTree(const QByteArray& root) {
    ::nftw(
        root.constData(),
        [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace clipvane::test
