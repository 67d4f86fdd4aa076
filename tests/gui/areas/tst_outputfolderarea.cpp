// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ErrorTrap.h"
#include "gui/WindowHarness.h"
#include "gui/areas/OutputFolderArea.h"
#include "support/WindowPart.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

// Clicks on the option's round mark, which is what takes a click.
void clickOption(QRadioButton* option) {
    // The click lands 8 pixels from the left edge at half the height. QTest's default, the centre
    // of the widget, moves with the widget's width and can fall outside the part that reacts.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

} // namespace

// "Save Option" on the real window: the two options and what they store at once, the
// folder box stored on every change, and the folder picker behind "...".
class TestOutputFolderArea : public QObject {
    Q_OBJECT
private slots:
    void optionClicksStoreAtOnce();
    void typingStoresEveryText();
    void pickFolder_data();
    void pickFolder();
    void pickerOpensAtTheLastPickedFolder();
};

// Goes from Option4 back to Option3 and reads both keys from disk after each click, with no save
// step between, since choosing one option also has to store the other as "False".
void TestOutputFolderArea::optionClicksStoreAtOnce() {
    WindowHarness h;
    Form1& w = h.start();
    OutputFolderArea& area = *part<OutputFolderArea>(w, "Frame1");

    clickOption(part<QRadioButton>(area, "Option4"));
    QCOMPARE(h.onDisk(QStringLiteral("Option3")), QStringLiteral("False"));
    QCOMPARE(h.onDisk(QStringLiteral("Option4")), QStringLiteral("True"));
    QVERIFY(!part<QWidget>(area, "Frame6")->isEnabled());
    QVERIFY(!part<QLineEdit>(area, "Text2")->isEnabled());
    QVERIFY(!part<QPushButton>(area, "PushButton2")->isEnabled());
    // Read while the box is disabled, to be compared once Option3 has enabled it again.
    const QString folder = part<QLineEdit>(area, "Text2")->text();

    clickOption(part<QRadioButton>(area, "Option3"));
    QCOMPARE(h.onDisk(QStringLiteral("Option3")), QStringLiteral("True"));
    QCOMPARE(h.onDisk(QStringLiteral("Option4")), QStringLiteral("False"));
    QVERIFY(part<QWidget>(area, "Frame6")->isEnabled());
    QVERIFY(part<QPushButton>(area, "PushButton2")->isEnabled());
    QCOMPARE(part<QLineEdit>(area, "Text2")->text(),
             folder); // the box kept its text while disabled
}

void TestOutputFolderArea::typingStoresEveryText() {
    WindowHarness h;
    Form1& w = h.start();
    QLineEdit* box = part<QLineEdit>(w, "Text2");
    box->clear();
    // An emptied box is stored as an empty text. That is not the same as a key that was never
    // written, which reads back as std::nullopt.
    QCOMPARE(h.onDisk(QStringLiteral("Text2")), QString());
    QTest::keyClicks(box, QStringLiteral("/no"));
    QCOMPARE(h.onDisk(QStringLiteral("Text2")), QStringLiteral("/no"));
    QTest::keyClicks(box, QStringLiteral("/such"));
    QCOMPARE(h.onDisk(QStringLiteral("Text2")), QStringLiteral("/no/such"));
    // Removing a character is a change like adding one: "/no/such" loses its last letter and
    // "/no/suc" is on disk.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(h.onDisk(QStringLiteral("Text2")), QStringLiteral("/no/suc"));
    QVERIFY(h.reports().isEmpty());
}

// The box gets the picked folder with exactly one separator at its end, the remembered folder has
// none: "/home/user/Videos" and "/home/user/Videos/" both give "/home/user/Videos/" in the box and
// "/home/user/Videos" as the last folder.
void TestOutputFolderArea::pickFolder_data() {
    QTest::addColumn<QString>("picked"); // what the dialog answers; empty: cancelled
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("lastFolder"); // empty: not stored

    QTest::newRow("folder") << "/home/user/Videos"
                            << "/home/user/Videos/"
                            << "/home/user/Videos";
    QTest::newRow("folder with separator") << "/home/user/Videos/"
                                           << "/home/user/Videos/"
                                           << "/home/user/Videos";
    // The root is the exception to both rules: adding a separator would give "//", and taking it
    // away would leave nothing.
    QTest::newRow("root") << "/"
                          << "/"
                          << "/";
    QTest::newRow("blank in name") << "/srv/my clips"
                                   << "/srv/my clips/"
                                   << "/srv/my clips";
    // "/typed/before" is the text pickFolder() puts in the box before the click, so this row
    // expects the box untouched.
    QTest::newRow("cancelled") << ""
                               << "/typed/before"
                               << "";
}

void TestOutputFolderArea::pickFolder() {
    QFETCH(QString, picked);
    QFETCH(QString, box);
    QFETCH(QString, lastFolder);

    WindowHarness h;
    Form1& w = h.start();
    part<QLineEdit>(w, "Text2")->setText(QStringLiteral("/typed/before"));
    // Queued before the click, because the dialog takes its answer while the click is being
    // handled.
    h.dialogs.pickFolderAnswers.enqueue(picked);
    QTest::mouseClick(part<QPushButton>(w, "PushButton2"), Qt::LeftButton);

    const auto asked = h.dialogs.callsOf(QStringLiteral("pickFolder"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Please select folder:"));
    QCOMPARE(asked[0].extra, QString()); // nothing picked before
    QCOMPARE(part<QLineEdit>(w, "Text2")->text(), box);
    QCOMPARE(h.onDisk(QStringLiteral("Text2")), box);
    // An empty expectation stands for a key that must be absent, so it is compared with
    // std::nullopt and not with an empty text.
    if (lastFolder.isEmpty())
        QCOMPARE(h.onDisk(QStringLiteral("LastFolderDot")), std::nullopt);
    else
        QCOMPARE(h.onDisk(QStringLiteral("LastFolderDot")), lastFolder);
    QVERIFY(h.reports().isEmpty());
}

// Opens the picker three times in one window. The folder it starts in comes from the last
// successful pick: neither a typed path nor a cancelled dialog changes it.
void TestOutputFolderArea::pickerOpensAtTheLastPickedFolder() {
    WindowHarness h;
    // Stored before start(), so that the window finds it as a pick from an earlier session.
    h.preset(QStringLiteral("LastFolderDot"), QStringLiteral("/earlier/pick"));
    Form1& w = h.start();
    part<QLineEdit>(w, "Text2")->setText(QStringLiteral("/typed/meanwhile/"));
    h.dialogs.pickFolderAnswers.enqueue(QString()); // cancel
    QTest::mouseClick(part<QPushButton>(w, "PushButton2"), Qt::LeftButton);
    h.dialogs.pickFolderAnswers.enqueue(QStringLiteral("/second/pick"));
    QTest::mouseClick(part<QPushButton>(w, "PushButton2"), Qt::LeftButton);
    h.dialogs.pickFolderAnswers.enqueue(QString());
    QTest::mouseClick(part<QPushButton>(w, "PushButton2"), Qt::LeftButton);

    const auto asked = h.dialogs.callsOf(QStringLiteral("pickFolder"));
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[0].extra, QStringLiteral("/earlier/pick"));
    // The cancelled first call left "/earlier/pick" in place; only the second call's answer moves
    // the start, which the third call then shows.
    QCOMPARE(asked[1].extra, QStringLiteral("/earlier/pick"));
    QCOMPARE(asked[2].extra, QStringLiteral("/second/pick"));
    QCOMPARE(part<QLineEdit>(w, "Text2")->text(), QStringLiteral("/second/pick/"));

    // A picker that fails is reported at its step and changes nothing.
    struct FailingDialogs : test::ScriptedDialogs {
        // Only the picker is replaced. The inherited message() still records its calls, so one
        // object both causes the failure and keeps the report of it.
        QString pickFolder(const QString&, const QString&) override {
            throw Failure(QStringLiteral("Permission denied"));
        }
    };
    // Declared before the area so that it outlives it: locals are destroyed in reverse order, and
    // the area's report function captures this object by reference.
    FailingDialogs failing;
    Settings store(h.dir.filePath(QStringLiteral("other.ini")));
    OutputFolderArea area(store, failing, [&](const QString& title, const QString& text) {
        failing.message(title, text, Dialogs::Icon::Warning);
    });
    part<QLineEdit>(area, "Text2")->setText(QStringLiteral("/kept/"));
    // Called directly, without a click. Reaching the next line shows that the exception did not
    // leave the handler.
    area.PushButton2_Click();
    QCOMPARE(part<QLineEdit>(area, "Text2")->text(), QStringLiteral("/kept/"));
    const auto reports = failing.callsOf(QStringLiteral("message"));
    QCOMPARE(reports.size(), 1);
    // Built from the thrown text and the area's own location, so a report that names another step
    // fails here.
    QCOMPARE(reports[0].text, ErrorReportText(QStringLiteral("Permission denied"),
                                              OutputFolderArea::kBrowseLocation, 100));
}

QTEST_MAIN(TestOutputFolderArea)
#include "tst_outputfolderarea.moc"
