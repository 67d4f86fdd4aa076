// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SourceReadAhead.h"

#include "engine/PictureLook.h"

#include <QThreadPool>

#include <memory>

namespace clipvane {

namespace {

// Reads ahead that nobody took (rows removed, sources skipped) are let go of beyond this
// many, oldest first, so that a long run never piles them up.
constexpr qsizetype kMostKept = 16;

} // namespace

SourceReadAhead::~SourceReadAhead() {
    // Not needed for safety (a read holds nothing of this object), but no read is left
    // running behind the run that asked for it.
    for (const Entry& entry : std::as_const(m_entries))
        entry.result.wait();
}

void SourceReadAhead::begin(const QString& path) {
    if (path.isEmpty())
        return;
    auto promise = std::make_shared<std::promise<Ahead>>();
    {
        const std::lock_guard lock(m_mutex);
        for (const Entry& entry : std::as_const(m_entries))
            if (entry.path == path)
                return;
        m_entries.append(Entry{path, promise->get_future().share()});
        // A read let go of while it goes on finishes on its own: it holds nothing of
        // this object.
        while (m_entries.size() > kMostKept)
            m_entries.removeFirst();
    }
    QThreadPool::globalInstance()->start([promise, path] {
        Ahead ahead;
        ahead.stamp = FileStamp::of(path);
        try {
            ahead.read = ReadMediaFacts(path);
            // The look at the pictures, where one is needed, is made here too, while
            // the file before converts; the file's turn finds it remembered.
            if (ahead.read.facts)
                LookAtPictures(*ahead.read.facts, path);
        } catch (...) {
            // Whatever went wrong is met again, and reported, by the read at the file's
            // turn: an invalid stamp makes sure that one happens.
            ahead.stamp = FileStamp{};
        }
        promise->set_value(std::move(ahead));
    });
}

std::shared_future<SourceReadAhead::Ahead> SourceReadAhead::detach(const QString& path) {
    const std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).path == path) {
            std::shared_future<Ahead> result = m_entries.at(i).result;
            m_entries.removeAt(i);
            return result;
        }
    }
    return {};
}

MediaRead SourceReadAhead::take(const QString& path) {
    const std::shared_future<Ahead> result = detach(path);
    if (result.valid()) {
        const Ahead& ahead = result.get();
        if (ahead.stamp.valid && ahead.stamp == FileStamp::of(path))
            return ahead.read;
    }
    return ReadMediaFacts(path);
}

void SourceReadAhead::drop(const QString& path) {
    // A read still going finishes on its own.
    detach(path);
}

} // namespace clipvane
