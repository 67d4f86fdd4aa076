// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time of the program: from starting the process to the main window shown with
// every box filled and every remembered value restored, against a bare Qt window of the
// same size started the same way. Both are started as child processes in turn, several
// times; the medians are compared. Prints "startup-ratio: R" (lower is better).
//
// A window counts as shown when its first frame is complete: every widget painted and
// the frame handed to the window system. For reference it also times a window of the
// same size that holds one label: the least any window pays that shows text at all
// (loading the font configuration and the first font), printed as
// "startup-one-label-ratio: R" against the same bare window.
//
// Those three children are this benchmark, which links every library of the program. The
// program itself is timed too, as a user starts it: the real executable, with a private
// runtime folder (so its one-window socket is its own), home and session bus, against a
// one-label window linked with Qt Widgets alone. Both report their first paint through the
// same small library loaded into them; "startup-program-ratio: R" is the program against
// that window.
#include "core/Settings.h"
#include "gui/Dialogs.h"
#include "gui/Form1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 15;
const QSize kWindowSize(1180, 720);

// Answers nothing: the window must start without asking anything.
class SilentDialogs : public clipvane::Dialogs {
public:
    void message(const QString& title, const QString& text, Icon) override {
        std::fprintf(stderr, "unexpected message: %s %s\n", qPrintable(title), qPrintable(text));
    }
    bool question(const QString&, const QString&) override { return false; }
    std::optional<QString> inputText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    QString pickFolder(const QString&, const QString&) override { return {}; }
    void openFolder(const QString&) override {}
};

// Says "shown" once the frame that began with the first paint of the watched widget is
// complete (the zero timer runs after the whole paint pass and its flush), then ends the
// program.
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

enum class Child { Bare, OneLabel, Window };

int runChild(int argc, char* argv[], Child kind) {
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    if (kind == Child::Window) {
        QTemporaryDir dir;
        clipvane::Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        SilentDialogs dialogs;
        clipvane::Form1 window(dialogs, settings, dir.path());
        window.Form_Load();
        window.resize(kWindowSize);
        window.centralWidget()->installEventFilter(&firstPaint);
        window.show();
        return app.exec();
    }
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    if (kind == Child::OneLabel)
        (new QLabel(QStringLiteral("Clipvane"), window.centralWidget()))->move(10, 10);
    window.resize(kWindowSize);
    window.centralWidget()->installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}

// Milliseconds from starting the child to its "shown"; negative when it failed.
double
timeChild(const QString& program, const QString& mode,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(program, mode.isEmpty() ? QStringList() : QStringList{mode});
    while (child.waitForReadyRead(30000)) {
        if (child.readAll().contains("shown")) {
            const double elapsed = double(clock.nsecsElapsed()) / 1e6;
            child.waitForFinished(30000);
            return elapsed;
        }
    }
    child.kill();
    child.waitForFinished();
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A session bus of the benchmark's own, as a desktop has one; empty address without one.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        while (m_daemon.waitForReadyRead(10000) && !m_daemon.canReadLine()) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus() {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// The real program and the one-label window, each started several times in turn.
int timePrograms(const QTemporaryDir& dir) {
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    const QString home = dir.filePath(QStringLiteral("home"));
    if (!QDir().mkpath(home) ||
        !QDir().mkdir(runtime,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        std::fprintf(stderr, "bench_startup: cannot make the program's folders\n");
        return 1;
    }
    PrivateBus bus;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (bus.address().isEmpty())
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    else
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CLIPVANE_FIRST_PAINT_REPORT));

    const QStringList programs = {QStringLiteral(CLIPVANE_ONE_LABEL_WINDOW),
                                  QStringLiteral(CLIPVANE_PROGRAM)};
    // The first start of the program builds its sample list and stores its settings; the
    // rounds then time the starts a user makes every day.
    for (const QString& program : programs)
        timeChild(program, QString(), environment);
    std::vector<std::vector<double>> times(programs.size());
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts them in the other order, so that neither always follows the
        // other's exit.
        for (qsizetype k = 0; k < programs.size(); ++k) {
            const qsizetype i = round % 2 == 0 ? k : programs.size() - 1 - k;
            const double ms = timeChild(programs[i], QString(), environment);
            if (ms <= 0) {
                std::fprintf(stderr, "bench_startup: %s did not show its window\n",
                             qPrintable(programs[i]));
                return 1;
            }
            times[i].push_back(ms);
        }
    }
    const double labelMs = median(times[0]);
    const double programMs = median(times[1]);
    std::printf("startup-session-bus: %s\n", bus.address().isEmpty() ? "none" : "private");
    std::printf("startup-one-label-program-ms: %.1f\n", labelMs);
    std::printf("startup-program-ms: %.1f\n", programMs);
    std::printf("startup-program-ratio: %.2f\n", programMs / labelMs);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--window") == 0)
        return runChild(argc, argv, Child::Window);
    if (argc > 1 && qstrcmp(argv[1], "--one-label") == 0)
        return runChild(argc, argv, Child::OneLabel);
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0)
        return runChild(argc, argv, Child::Bare);

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    // One unmeasured start of each warms the file cache.
    const QStringList modes = {QStringLiteral("--bare"), QStringLiteral("--one-label"),
                               QStringLiteral("--window")};
    for (const QString& mode : modes)
        timeChild(self, mode);
    std::vector<std::vector<double>> times(modes.size());
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < modes.size(); ++i) {
            const double ms = timeChild(self, modes[i]);
            if (ms <= 0) {
                std::fprintf(stderr, "a child did not show its window\n");
                return 1;
            }
            times[i].push_back(ms);
        }
    }
    const double bareMs = median(times[0]);
    const double labelMs = median(times[1]);
    const double windowMs = median(times[2]);
    std::printf("startup-bare-ms: %.1f\n", bareMs);
    std::printf("startup-one-label-ms: %.1f\n", labelMs);
    std::printf("startup-window-ms: %.1f\n", windowMs);
    std::printf("startup-one-label-ratio: %.2f\n", labelMs / bareMs);
    std::printf("startup-ratio: %.2f\n", windowMs / bareMs);

    QTemporaryDir programDir;
    if (!programDir.isValid())
        return 1;
    return timePrograms(programDir);
}
