// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/TranscodeProgress.h"

#include <QElapsedTimer>
#include <QMap>

#include <optional>

namespace clipvane {

// How far a whole run has got, the same for the window and the command line: the files
// ended count whole, each running file as far as its transcoder has got (a file whose
// duration is unknown counts nothing until it ends), so with several files at once the
// share grows with all of them. The time left follows from the time spent on that share.
class RunProgress {
public:
    // Starts the clock; files is the number of files the run holds so far.
    void start(int files);
    // Files appended to or taken from the run while it goes on.
    void setFiles(int files) { m_files = files; }

    void fileStarted(int id);
    void fileProgressed(int id, const TranscodeProgress& progress);
    void fileEnded(int id);

    int files() const { return m_files; }
    // Files started so far, the running ones included: "file i of n" names the last.
    int started() const { return m_started; }
    int ended() const { return m_ended; }
    // The share of the run done, 0 to 1.
    double done() const;
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    // Whole seconds left, once there is enough to go by (a percent done and a second
    // spent); none before.
    std::optional<qint64> secondsLeft() const;

    // The share of one file converted, 0 to 1; 0 while position or duration is unknown.
    static double FractionOf(const TranscodeProgress& progress);

private:
    QElapsedTimer m_clock;
    QMap<int, double> m_running; // share done of each running file
    int m_files = 0;
    int m_started = 0;
    int m_ended = 0;
};

} // namespace clipvane
