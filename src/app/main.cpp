// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InstanceChannel.h"
#include "cli/ProgramStart.h"
#include "cli/TerminalText.h"
#include "core/Settings.h"
#include "gui/Dialogs.h"
#include "gui/Form1.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

// The window program. The command `clipvane` starts it, with its own arguments, for a start
// that opens the window; started any other way it answers the rest of the command line as
// the command does.
int main(int argc, char* argv[]) {
    using namespace clipvane;
    // Read before any application object exists: --help and --version need no display.
    const StartArguments start = ReadStartArguments(argc, argv);
    if (start.mode != StartMode::Window)
        return RunWithoutWindow(start, argc > 0 ? argv[0] : nullptr);
    for (const QString& refused : start.refused)
        print(stderr, QStringLiteral("clipvane: not a local file, skipped: %1\n")
                          .arg(EscapedForTerminal(refused)));

    // The command line is the program's own: Qt's options come from the environment
    // (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE, ...), so that no path is taken for one of them.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Clipvane"));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    // The desktop entry's name, which desktops match to the running window.
    QApplication::setDesktopFileName(QStringLiteral(CLIPVANE_APP_ID));

    InstanceChannel channel;
    const InstanceChannel::Outcome outcome =
        channel.start(InstanceChannel::DefaultSocketPath(), start.paths);
    const QStringList notHandedOver = channel.notHandedOver();
    if (outcome == InstanceChannel::Outcome::Unanswered)
        print(stderr, QStringLiteral("clipvane: a Clipvane window is already open but did not "
                                     "answer; no second window is opened.\n"));
    for (const QString& path : notHandedOver)
        print(stderr, QStringLiteral("clipvane: not handed to the open window: %1\n")
                          .arg(EscapedForTerminal(path)));
    if (outcome == InstanceChannel::Outcome::Unanswered)
        return 1;
    if (outcome == InstanceChannel::Outcome::HandedOver)
        return notHandedOver.isEmpty() ? 0 : 1;

    Settings settings;
    QtDialogs dialogs(nullptr);
    Form1 window(dialogs, settings);
    dialogs.setOwner(&window);
    QObject::connect(&channel, &InstanceChannel::pathsArrived, &window, &Form1::takeHandOver,
                     Qt::QueuedConnection);
    window.Form_Load();
    window.show();
    if (!start.paths.isEmpty())
        QTimer::singleShot(0, &window, [&window, &start] { window.addPaths(start.paths); });
    return app.exec();
}
