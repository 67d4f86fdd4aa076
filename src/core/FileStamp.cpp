// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileStamp.h"

#include "core/LocalName.h"

#include <sys/stat.h>

namespace clipvane {

FileStamp FileStamp::of(const QString& path) {
    struct stat info {};
    FileStamp stamp;
    if (::stat(LocalNameBytes(path).constData(), &info) != 0)
        return stamp;
    constexpr qint64 kNs = 1000000000;
    stamp.valid = true;
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.changed = static_cast<qint64>(info.st_ctim.tv_sec) * kNs + info.st_ctim.tv_nsec;
    stamp.modified = static_cast<qint64>(info.st_mtim.tv_sec) * kNs + info.st_mtim.tv_nsec;
    return stamp;
}

} // namespace clipvane
