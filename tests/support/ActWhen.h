// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <utility>

namespace clipvane::test {

// Acts once, as soon as a condition holds, checking it from the event loop. A run's loop
// is nested inside the call that starts it (the click on "Start Converting", ConvertMedia),
// so a test that must act at a certain point of the run (once a transcoder has started,
// once the double-click interval has passed) sets this up before that call. A condition
// that still does not hold at the deadline is given up on with a warning that names it;
// acted() then stays false, for the test to check after the run.
class ActWhen {
public:
    ActWhen(const char* what, std::function<bool()> condition, std::function<void()> action,
            std::chrono::milliseconds deadline = std::chrono::seconds(30))
        : m_what(what)
        , m_condition(std::move(condition))
        , m_action(std::move(action))
        , m_deadline(deadline) {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { check(); });
        m_clock.start();
        m_poll.start();
    }
    ActWhen(const ActWhen&) = delete;
    ActWhen& operator=(const ActWhen&) = delete;

    bool acted() const { return m_acted; }

private:
    void check() {
        if (m_condition()) {
            // Stopped first: the action may run event loops of its own, in which this
            // timer must not act a second time.
            m_poll.stop();
            m_acted = true;
            m_action();
        } else if (m_clock.hasExpired(m_deadline.count())) {
            m_poll.stop();
            qWarning("gave up waiting for %s", m_what);
        }
    }

    const char* m_what;
    std::function<bool()> m_condition;
    std::function<void()> m_action;
    std::chrono::milliseconds m_deadline;
    QElapsedTimer m_clock;
    QTimer m_poll;
    bool m_acted = false;
};

} // namespace clipvane::test
