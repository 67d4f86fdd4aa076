// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Dialogs.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace clipvane;

// The real message boxes, made but never run modally.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void aShortMessageLeavesRoomForItsTitle_data();
    void aShortMessageLeavesRoomForItsTitle();
};

void TestDialogs::aShortMessageLeavesRoomForItsTitle_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("yesNo");
    QTest::newRow("done") << "Done." << false;
    QTest::newRow("no files") << "No files added." << false;
    QTest::newRow("question") << "Open?" << true;
    QTest::newRow("long text") << QString(QStringLiteral("A long line of text. ").repeated(8))
                               << false;
}

void TestDialogs::aShortMessageLeavesRoomForItsTitle() {
    QFETCH(QString, text);
    QFETCH(bool, yesNo);

    const QString title = QStringLiteral("Clipvane");
    QtDialogs dialogs(nullptr);
    const std::unique_ptr<QMessageBox> box =
        dialogs.messageBox(title, text, Dialogs::Icon::None, yesNo);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->button(QMessageBox::Yes) != nullptr, yesNo);
    // The title bar holds the title beside three buttons of about twice the line height.
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    QVERIFY2(box->width() >= metrics.horizontalAdvance(title) + 6 * metrics.height(),
             qPrintable(QString::number(box->width())));
    // The text is shown whole, on as few lines as before.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QVERIFY(label->width() >= label->minimumSizeHint().width());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
