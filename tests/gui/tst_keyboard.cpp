// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Caption.h"
#include "gui/WindowHarness.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "gui/areas/RunStatusLine.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <memory>
#include <vector>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

// The control that has the keyboard focus, named as the window names it (an editable
// box's own line edit counts as the box).
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return QStringLiteral("(none)");
    if (qobject_cast<QLineEdit*>(focus) && qobject_cast<QComboBox*>(focus->parentWidget()))
        focus = focus->parentWidget();
    return focus->objectName();
}

// A started window that takes keys: shortcuts only reach an active window.
Form1& startActive(WindowHarness& h) {
    Form1& w = h.start();
    QApplication::setActiveWindow(&w);
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("window not active");
    return w;
}

} // namespace

// The window used from the keyboard alone: Tab follows the screen, Alt letters press the
// buttons and options, and Enter or Return press a focused button as Space does.
class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void tabFollowsTheScreen_data();
    void tabFollowsTheScreen();
    void mnemonicsPressTheirControl_data();
    void mnemonicsPressTheirControl();
    void mnemonicsDoNotClash();
    void enterAndReturnPressAFocusedButton_data();
    void enterAndReturnPressAFocusedButton();
};

void TestKeyboard::tabFollowsTheScreen_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("besideSources");
    QTest::addColumn<QStringList>("chain");

    const QStringList listPart = {"ListView1",   "PushButton1", "PushButton4",
                                  "PushButton6", "PushButton3", "Combo1"};
    // A pair of option buttons is one stop, at the first of the pair; the arrow keys choose
    // within it.
    const QStringList custom = {"Combo2", "Combo3", "Combo7", "Combo8", "Combo9", "Check1",
                                "Check2", "Combo4", "Combo5", "Combo6", "Option1"};
    const QStringList output = {"Option3",   "Text2",        "PushButton2", "KeepFolders",
                                "KeepDates", "SkipExisting", "PushButton5", "FilesAtOnce"};

    // "Save as Preset..." follows the profile box while the custom boxes are usable.
    QTest::newRow("custom format, to a folder")
        << "Custom Format" << false << false
        << listPart + QStringList{"SavePreset"} + custom + output;
    // Disabled controls are passed over: the custom boxes of a named profile, the
    // folder box when results go beside the sources.
    QTest::newRow("named profile, beside the sources")
        << "AVI (MPEG4-XviD-Best Quality)" << false << true
        << listPart +
               QStringList{"Option3", "KeepDates", "SkipExisting", "PushButton5", "FilesAtOnce"};
    // "Stop" shows under "Start Converting" while a run goes on, before "Files at once".
    QTest::newRow("during a run") << "AVI (MPEG4-XviD-Best Quality)" << true << true
                                  << listPart + QStringList{"Option3",      "KeepDates",
                                                            "SkipExisting", "PushButton5",
                                                            "StopButton",   "FilesAtOnce"};
}

void TestKeyboard::tabFollowsTheScreen() {
    QFETCH(QString, profile);
    QFETCH(bool, running);
    QFETCH(bool, besideSources);
    QFETCH(QStringList, chain);

    WindowHarness h;
    Form1& w = startActive(h);
    QVERIFY(part<FormatFrames>(w, "FormatFrames")->selectProfile(profile));
    (besideSources ? part<QRadioButton>(w, "Option4") : part<QRadioButton>(w, "Option3"))
        ->setChecked(true);
    if (running)
        part<RunStatusLine>(w, "RunStatusLine")->runStarted(1);

    part<JobListArea>(w, "ListView1")->setFocus(Qt::OtherFocusReason);
    QStringList walked = {focusName()};
    for (int i = 1; i < chain.size() + 1; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(focusName());
    }
    // Once round, and back to the list.
    QCOMPARE(walked, chain + QStringList{QStringLiteral("ListView1")});
}

void TestKeyboard::mnemonicsPressTheirControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Qt::Key>("letter");

    QTest::newRow("add files") << "PushButton1"
                               << "Add Video File(s)" << Qt::Key_A;
    QTest::newRow("add folder") << "PushButton4"
                                << "Add All Video File(s) In Folder" << Qt::Key_F;
    QTest::newRow("samples") << "PushButton6"
                             << "Load Sample/Example Files" << Qt::Key_L;
    QTest::newRow("clear") << "PushButton3"
                           << "Clear List" << Qt::Key_R;
    QTest::newRow("start") << "PushButton5"
                           << "Start Converting" << Qt::Key_S;
    QTest::newRow("to this folder") << "Option3"
                                    << "Save results to this folder:" << Qt::Key_T;
    QTest::newRow("beside the original") << "Option4"
                                         << "Save results in folder of original file" << Qt::Key_O;
    QTest::newRow("keep the folders") << "KeepFolders"
                                      << "Keep the folders' structure" << Qt::Key_P;
    QTest::newRow("keep the dates") << "KeepDates"
                                    << "Keep the files' dates" << Qt::Key_D;
}

void TestKeyboard::mnemonicsPressTheirControl() {
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QFETCH(Qt::Key, letter);

    WindowHarness h;
    Form1& w = startActive(h);
    // Start from the other output option, so that choosing either one is a change.
    (control == QLatin1String("Option3") ? part<QRadioButton>(w, "Option4")
                                         : part<QRadioButton>(w, "Option3"))
        ->setChecked(true);

    std::vector<std::pair<QAbstractButton*, std::unique_ptr<QSignalSpy>>> spies;
    for (QAbstractButton* button : w.findChildren<QAbstractButton*>())
        spies.emplace_back(button, std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    auto* target = w.findChild<QAbstractButton*>(control);
    QVERIFY(target);
    QCOMPARE(CaptionOf(target), caption);
    QCOMPARE(target->accessibleName(), caption);

    QTest::keyClick(&w, letter, Qt::AltModifier);

    for (auto& [button, spy] : spies) {
        if (button == target)
            QTRY_COMPARE(spy->count(), 1);
        else
            QCOMPARE(spy->count(), 0);
    }
    if (auto* option = qobject_cast<QRadioButton*>(target))
        QVERIFY(option->isChecked());
    // The letter alone, with the focus in the list, presses nothing. A button is pressed
    // at once when its letter is typed (the click follows 100 ms later), so no press now
    // means no click to come.
    part<JobListArea>(w, "ListView1")->setFocus(Qt::OtherFocusReason);
    std::vector<std::unique_ptr<QSignalSpy>> presses;
    for (auto& [button, spy] : spies)
        presses.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::pressed));
    QTest::keyClick(part<JobListArea>(w, "ListView1"), letter);
    for (const auto& pressed : presses)
        QCOMPARE(pressed->count(), 0);
    for (auto& [button, spy] : spies)
        QCOMPARE(spy->count(), button == target ? 1 : 0);
}

void TestKeyboard::mnemonicsDoNotClash() {
    WindowHarness h;
    Form1& w = h.start();
    // "Cancel" stands in PushButton5's place during a run; its letter must be free too.
    QList<QKeySequence> letters = {QKeySequence::mnemonic(QStringLiteral("&Cancel"))};
    QStringList owners = {QStringLiteral("Cancel")};
    for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
        const QKeySequence letter = QKeySequence::mnemonic(button->text());
        if (letter.isEmpty())
            continue;
        if (letters.contains(letter))
            QFAIL(qPrintable(button->objectName() + QStringLiteral(" takes the letter of ") +
                             owners.at(letters.indexOf(letter))));
        letters.append(letter);
        owners.append(button->objectName());
    }
    owners.sort();
    QCOMPARE(owners, (QStringList{"Cancel", "DeletePreset", "KeepDates", "KeepFolders", "Option3",
                                  "Option4", "PushButton1", "PushButton3", "PushButton4",
                                  "PushButton5", "PushButton6", "SavePreset", "SkipExisting"}));
}

void TestKeyboard::enterAndReturnPressAFocusedButton_data() {
    QTest::addColumn<QString>("button");
    for (const char* name : {"PushButton1", "PushButton4", "PushButton6", "PushButton3",
                             "PushButton2", "PushButton5", "StopButton"})
        QTest::newRow(name) << name;
}

void TestKeyboard::enterAndReturnPressAFocusedButton() {
    QFETCH(QString, button);

    WindowHarness h;
    Form1& w = startActive(h);
    auto* target = w.findChild<QPushButton*>(button);
    QVERIFY(target);
    if (button == QLatin1String("StopButton"))
        part<RunStatusLine>(w, "RunStatusLine")->runStarted(1); // it shows only during a run
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicked.count(), 2);
    QTest::keyClick(target, Qt::Key_Space);
    QCOMPARE(clicked.count(), 3);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
