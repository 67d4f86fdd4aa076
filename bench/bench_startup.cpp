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
#include "core/Settings.h"
#include "gui/Dialogs.h"
#include "gui/Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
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
double timeChild(const QString& program, const QString& mode) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, {mode});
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
    return 0;
}
