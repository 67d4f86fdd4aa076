// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into a program that the start-up benchmark times (through LD_PRELOAD), so that the
// program itself is timed unchanged. When the application object is made it starts
// watching: once the first frame of the first window is complete (the zero timer started
// at the first paint runs after the whole paint pass and its flush) it prints "shown" and
// ends the program.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("shown\n");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

void WatchFirstPaint() {
    qApp->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchFirstPaint)
