// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>

namespace clipvane::test {

// The process id fake_sleep wrote to the file named by CLIPVANE_FAKE_PID once it started,
// or 0 while it has not.
inline qint64 StartedPid(const QString& pidFile) {
    QFile file(pidFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toLongLong() : 0;
}

// True when no process has this id any more: it ended and was reaped.
inline bool ProcessIsGone(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

} // namespace clipvane::test
