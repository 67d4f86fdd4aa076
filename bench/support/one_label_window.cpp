// SPDX-License-Identifier: GPL-3.0-or-later
// The least a Qt window that shows text pays to start: a main window of the program's size
// holding one label, linked with Qt Widgets alone. The start-up benchmark times the program
// against it.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    (new QLabel(QStringLiteral("Clipvane"), window.centralWidget()))->move(10, 10);
    window.resize(1180, 720);
    window.show();
    return app.exec();
}
