// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileStamp.h"
#include "engine/MediaFacts.h"

#include <QList>
#include <QString>

#include <future>
#include <mutex>

namespace clipvane {

// Reads a source's facts before its turn, on a pool thread, while the file before it
// converts: a job's start then does not wait for its source to be opened. A read is used
// only while the file is still the one that was read (same device, inode, size, change
// and modification times); a file changed or replaced since is read again at its turn.
// Safe to use from several threads.
class SourceReadAhead {
public:
    SourceReadAhead() = default;
    SourceReadAhead(const SourceReadAhead&) = delete;
    SourceReadAhead& operator=(const SourceReadAhead&) = delete;
    // Waits for the reads still going that were not let go of.
    ~SourceReadAhead();

    // Starts reading path, unless it is being read or has been read already.
    void begin(const QString& path);
    // The facts of path: what was read ahead when the file is unchanged, otherwise read
    // now. Either way the read ahead of path is let go.
    MediaRead take(const QString& path);
    // Lets go of what was read of path (a source that was not converted after all).
    void drop(const QString& path);

private:
    struct Ahead {
        FileStamp stamp; // taken before the read
        MediaRead read;
    };
    struct Entry {
        QString path;
        std::shared_future<Ahead> result;
    };

    // Takes path's entry out of the list; an invalid future when there is none.
    std::shared_future<Ahead> detach(const QString& path);

    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
};

} // namespace clipvane
