// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for a long conversion: writes its process id to the file named by
// CLIPVANE_FAKE_PID and sleeps until it is ended (SIGTERM ends it, as its default
// action). With CLIPVANE_FAKE_IGNORE_TERM set it ignores SIGTERM, so only SIGKILL ends it.
#include <QFile>
#include <QString>

#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

int main() {
    if (qEnvironmentVariableIsSet("CLIPVANE_FAKE_IGNORE_TERM"))
        std::signal(SIGTERM, SIG_IGN);
    const QString pidFile = qEnvironmentVariable("CLIPVANE_FAKE_PID");
    if (!pidFile.isEmpty()) {
        QFile file(pidFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(static_cast<qint64>(::getpid())));
    }
    // Bounded, so a test that fails to end it leaves nothing running for long.
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
