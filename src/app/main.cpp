#include "app/ConvertCommand.h"
#include "app/ConvertOptions.h"
#include "app/Settings.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Form1.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Converting from the command line needs no display: a core application only, so the
    // window system's plugin is never loaded.
    if (clipvane::ConvertOptions::wanted(arguments)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Clipvane"));
        QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
        return clipvane::ConvertCommand::run(QCoreApplication::arguments());
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clipvane"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("clipvane"));

    clipvane::Settings settings;
    clipvane::QtDialogs dialogs(nullptr);
    clipvane::Form1 window(dialogs, settings);
    dialogs.setOwner(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
