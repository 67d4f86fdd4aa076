// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHashFunctions>
#include <QString>

namespace clipvane {

// What identifies the content of a file at one moment, as stat(2) tells it: the same
// stamp later means the same file, unchanged.
struct FileStamp {
    bool valid = false; // false: the file could not be asked
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 changed = 0;  // ns
    qint64 modified = 0; // ns

    bool operator==(const FileStamp&) const = default;

    // The stamp of the file at path, by the name's own bytes (which need not be UTF-8).
    static FileStamp of(const QString& path);
};

inline size_t qHash(const FileStamp& stamp, size_t seed = 0) {
    return qHashMulti(seed, stamp.device, stamp.inode, stamp.size, stamp.changed, stamp.modified);
}

} // namespace clipvane
