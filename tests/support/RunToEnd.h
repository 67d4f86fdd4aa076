// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace clipvane::test {

// Runs a program with no input and its output discarded, and waits for its end. True when
// it exited normally with status 0; otherwise its error output is shown as a warning, so a
// failed tool says why.
inline bool RunToEnd(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return false;
}

} // namespace clipvane::test
