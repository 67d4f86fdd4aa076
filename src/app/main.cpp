// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InstanceChannel.h"
#include "cli/ConvertCommand.h"
#include "cli/StartArguments.h"
#include "cli/TerminalText.h"
#include "core/Settings.h"
#include "gui/Dialogs.h"
#include "gui/Form1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStringDecoder>
#include <QTimer>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace clipvane;
    QStringList arguments;
    QStringList notUtf8;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString checked = utf8(QByteArrayView(argv[i]));
        if (utf8.hasError())
            notUtf8.append(arguments.last());
    }
    // Read before any application object exists: --help and --version need no display.
    StartArguments start = ParseStartArguments(arguments, QDir::currentPath());
    start.convert.notUtf8 = notUtf8;
    switch (start.mode) {
    case StartMode::Help:
    case StartMode::Version:
        print(stdout, start.message);
        return 0;
    case StartMode::UsageError:
        print(stderr, start.message);
        return kUsageErrorStatus;
    case StartMode::Convert: {
        // Converting from the command line needs no display: a core application only, so
        // the window system's plugin is never loaded.
        int coreArgc = 1;
        QCoreApplication app(coreArgc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Clipvane"));
        QCoreApplication::setApplicationVersion(ProgramVersion());
        QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
        return ConvertCommand::run(start.convert);
    }
    case StartMode::Window:
        break;
    }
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
