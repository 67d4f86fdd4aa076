// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/RunProgress.h"

#include <algorithm>

namespace clipvane {

// Turns the events of single files into one share for the whole run and an estimate of the time
// left. A file enters m_running at zero when it starts, its reports overwrite that share, and its
// end moves it from the map to m_ended. start() comes before these, since it empties the map,
// zeroes both counts and restarts the clock.
void RunProgress::start(int files) {
    m_files = files;
    m_running.clear();
    m_started = 0;
    m_ended = 0;
    m_clock.start();
}

void RunProgress::fileStarted(int id) {
    ++m_started;
    m_running.insert(id, 0.0);
}

void RunProgress::fileProgressed(int id, const TranscodeProgress& progress) {
    const auto running = m_running.find(id);
    if (running != m_running.end())
        *running = FractionOf(progress);
}

void RunProgress::fileEnded(int id) {
    // An id that is not running, such as one ended twice, leaves the count alone.
    if (m_running.remove(id) > 0)
        ++m_ended;
}

double RunProgress::done() const {
    if (m_files <= 0)
        return 0.0;
    double done = m_ended;
    for (const double fraction : m_running)
        done += fraction;
    return std::clamp(done / m_files, 0.0, 1.0);
}

std::optional<qint64> RunProgress::secondsLeft() const {
    const double share = done();
    const qint64 elapsed = elapsedMs();
    // Too early to tell: the first second and the first percent say little about the rest.
    if (share < 0.01 || elapsed < 1000)
        return std::nullopt;
    // 30 s spent on a share of 0.25 give 30 * 0.75 / 0.25 = 90 s left; adding 0.5 rounds to the
    // nearest second.
    return static_cast<qint64>(static_cast<double>(elapsed) * (1.0 - share) / share / 1000.0 + 0.5);
}

double RunProgress::FractionOf(const TranscodeProgress& progress) {
    if (progress.positionUs < 0 || progress.durationUs <= 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(progress.positionUs) /
                             static_cast<double>(progress.durationUs));
}

} // namespace clipvane
