#include "app/Settings.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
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
