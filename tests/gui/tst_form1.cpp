// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ApplicationTitle.h"
#include "core/ErrorTrap.h"
#include "core/PathHelpers.h"
#include "engine/Avc.h"
#include "gui/Caption.h"
#include "gui/WindowHarness.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "support/ActWhen.h"
#include "support/FakePid.h"
#include "support/ScopedEnv.h"
#include "support/WindowPart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

// Start-up and shut-down of the main window: what a first start shows, what a close
// saves and the next start brings back, and how stored values of the wrong form are told.
class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void firstStartShowsTheDefaults();
    void everyControlHasItsNameAndCaption();
    void sampleListIsBuiltWhileNoneIsStored();
    void closeWithoutChangesSavesEveryBox();
    void closeSavesAndNextStartRestores();
    void storedValuesOfEveryForm_data();
    void storedValuesOfEveryForm();
    void aNonNumericCheckStateIsReportedAtItsLine();
    void aProfileOutsideTheCatalogueLeavesNoSelection();
    void skinFileStylesTheWindow();
    void closeDuringARunWaitsForTheRunToEnd();
    void closeDuringAConversionEndsTheTranscoder();
};

// Nothing is preset here, so every value below is a built-in default. Other tests rely on them: a
// stored key that is absent or unreadable leaves its control at the value checked here.
void TestForm1::firstStartShowsTheDefaults() {
    WindowHarness h;
    Form1& w = h.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");

    QVERIFY2(h.reports().isEmpty(), "a first start reports nothing");
    QCOMPARE(w.windowTitle(), QStringLiteral("Clipvane"));
    QCOMPARE(ApplicationTitle(), QStringLiteral("Clipvane"));
    QVERIFY(!w.windowIcon().isNull());

    QCOMPARE(part<QComboBox>(f, "Combo1")->currentText(),
             QStringLiteral("AVI (MPEG4-XviD-Best Quality)"));
    QCOMPARE(part<QComboBox>(f, "Combo2")->currentText(), QStringLiteral("mpeg4"));
    QCOMPARE(part<QComboBox>(f, "Combo3")->currentText(), QStringLiteral("360"));
    QCOMPARE(part<QComboBox>(f, "Combo4")->currentText(), QStringLiteral("mp2"));
    QCOMPARE(part<QComboBox>(f, "Combo5")->currentText(), QStringLiteral("128"));
    QCOMPARE(part<QComboBox>(f, "Combo6")->currentText(), QStringLiteral("44100"));
    QCOMPARE(part<QComboBox>(f, "Combo7")->currentText(), QStringLiteral("29.97"));
    QCOMPARE(part<QComboBox>(f, "Combo8")->currentText(), QStringLiteral("320x240"));
    QCOMPARE(part<QComboBox>(f, "Combo9")->currentText(), QStringLiteral(".avi"));
    QCOMPARE(part<QCheckBox>(f, "Check1")->checkState(), Qt::Unchecked);
    QCOMPARE(part<QCheckBox>(f, "Check2")->checkState(), Qt::Unchecked);
    QVERIFY(!part<QRadioButton>(f, "Option1")->isChecked());
    QVERIFY(part<QRadioButton>(f, "Option2")->isChecked());
    // Not "Custom Format": the custom controls start disabled.
    QVERIFY(!part<QComboBox>(f, "Combo2")->isEnabled());
    // Being chosen and being enabled are separate: stereo is the chosen channel although the user
    // cannot change it under this profile.
    QVERIFY(!part<QRadioButton>(f, "Option2")->isEnabled());

    QCOMPARE(part<QLineEdit>(w, "Text2")->text(), DesktopFolder());
    QVERIFY(part<QRadioButton>(w, "Option3")->isChecked());
    QVERIFY(!part<QRadioButton>(w, "Option4")->isChecked());
    QVERIFY(part<QWidget>(w, "Frame6")->isEnabled());
    // Putting the values into their controls stored them at once.
    QCOMPARE(h.onDisk(QStringLiteral("Text2")), DesktopFolder());
    // Option buttons are stored as the words True and False, check boxes as digits; the tests of
    // closing show both forms.
    QCOMPARE(h.onDisk(QStringLiteral("Option3")), QStringLiteral("True"));
    QCOMPARE(h.onDisk(QStringLiteral("Option4")), QStringLiteral("False"));
    // The format boxes, unlike the folder controls, are not stored at start-up but when the window
    // closes. std::nullopt stands for a key that is not there, which differs from a key with an
    // empty value.
    QCOMPARE(h.onDisk(QStringLiteral("Op1")), std::nullopt);

    QCOMPARE(part<JobListArea>(w, "ListView1")->rowCount(), 0);
    QCOMPARE(part<JobListArea>(w, "ListView1")->headerItem()->text(0),
             QStringLiteral(" Video File(s)"));
    QCOMPARE(part<JobListArea>(w, "ListView1")->columnWidth(0), 467);
    QCOMPARE(part<JobListArea>(w, "ListView1")->columnCount(), 1);
    QVERIFY(!part<JobListArea>(w, "ListView1")->rootIsDecorated());
    QCOMPARE(part<JobListArea>(w, "ListView1")->selectionMode(),
             QAbstractItemView::SingleSelection);
    QCOMPARE(part<RunArea>(w, "RunArea")->animationPhase(), 0);
    QVERIFY(!part<QTimer>(w, "Timer1")->isActive());
}

// A button has to give its caption both as its visible text and as its accessible name. Controls
// that show no caption of their own need just some accessible name, whatever its wording.
void TestForm1::everyControlHasItsNameAndCaption() {
    WindowHarness h;
    h.start();
    const QList<std::pair<const char*, QString>> buttons = {
        {"PushButton1", QStringLiteral("Add Video File(s)")},
        {"PushButton2", QStringLiteral("...")},
        {"PushButton3", QStringLiteral("Clear List")},
        {"PushButton4", QStringLiteral("Add All Video File(s) In Folder")},
        {"PushButton5", QStringLiteral("Start Converting")},
        {"PushButton6", QStringLiteral("Load Sample/Example Files")},
    };
    for (const auto& [name, caption] : buttons) {
        auto* button = h.find<QPushButton>(name);
        // The pointer is checked before use, and the object name serves as the failure message,
        // which tells which entry of the list failed.
        QVERIFY2(button, name);
        QCOMPARE(CaptionOf(button), caption);
        QCOMPARE(button->accessibleName(), caption);
    }
    QCOMPARE(CaptionOf(h.find<QRadioButton>("Option3")),
             QStringLiteral("Save results to this folder:"));
    QCOMPARE(CaptionOf(h.find<QRadioButton>("Option4")),
             QStringLiteral("Save results in folder of original file"));
    QCOMPARE(h.find<QGroupBox>("Frame1")->title(), QStringLiteral("Save Option"));
    for (const char* name : {"ListView1", "Frame6", "Text2", "ProgressBar1", "Frame3", "Frame4",
                             "Frame5", "Combo1", "Combo9", "Check1", "Option1"}) {
        auto* control = h.find<QWidget>(name);
        QVERIFY2(control, name);
        QVERIFY2(!control->accessibleName().isEmpty(), name);
    }
    // A timer is no widget and has no accessible name, so just its presence under this name is
    // checked.
    QVERIFY(h.window->findChild<QTimer*>(QStringLiteral("Timer1")));
}

void TestForm1::sampleListIsBuiltWhileNoneIsStored() {
    // While the builder stores nothing (no samples), start-up asks twice; once it stores
    // a list, start-up asks no more.
    WindowHarness h;
    int builds = 0;
    // The builder is put in place by the callback given to start(), because start-up itself calls
    // it; setting it on the returned window would be too late for the counts below.
    h.start([&](Form1& w) { w.BuildSampleList = [&] { ++builds; }; });
    QCOMPARE(builds, 2);

    WindowHarness stored;
    builds = 0;
    // The builder stores a Snapshot on its first call, so the second place that asks finds one and
    // the count stays at 1. The count is reset first because the window above has already raised
    // it to 2.
    stored.start([&](Form1& w) {
        w.BuildSampleList = [&] {
            ++builds;
            w.settings().write(QStringLiteral("Snapshot"), QStringLiteral("scrambled"));
        };
    });
    QCOMPARE(builds, 1);

    WindowHarness failing;
    // A builder that throws stores nothing either, so both places ask and each failure gives a
    // report of its own. The two texts differ just in the line they name, 110 and 130, which tells
    // the two places apart.
    failing.start([&](Form1& w) {
        w.BuildSampleList = [] { throw Failure(QStringLiteral("Path not found")); };
    });
    const auto reports = failing.reports();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0].text,
             ErrorReportText(QStringLiteral("Path not found"), Form1::kLoadLocation, 110));
    QCOMPARE(reports[1].text,
             ErrorReportText(QStringLiteral("Path not found"), Form1::kLoadLocation, 130));
    QCOMPARE(reports[0].title, QStringLiteral("Application Error"));
    QCOMPARE(reports[0].extra, QStringLiteral("warning"));
    QCOMPARE(part<JobListArea>(failing.window, "ListView1")->columnWidth(0),
             467); // start-up went on
}

// Closing an untouched window writes all thirteen format keys. Op1 to Op8 hold the texts of Combo1
// to Combo8, Op9 and Op10 the two check boxes, Op11 and Op12 the two channel options, and Op13 the
// text of Combo9.
void TestForm1::closeWithoutChangesSavesEveryBox() {
    WindowHarness h;
    h.start().close();
    const QList<std::pair<const char*, const char*>> saved = {
        {"Op1", "AVI (MPEG4-XviD-Best Quality)"},
        {"Op2", "mpeg4"},
        {"Op3", "360"},
        {"Op4", "mp2"},
        {"Op5", "128"},
        {"Op6", "44100"},
        {"Op7", "29.97"},
        {"Op8", "320x240"},
        {"Op9", "0"},
        {"Op10", "0"},
        {"Op11", "False"},
        {"Op12", "True"},
        {"Op13", ".avi"},
    };
    for (const auto& [key, value] : saved)
        QCOMPARE(h.onDisk(QString::fromLatin1(key)), QString::fromLatin1(value));
    QVERIFY(h.reports().isEmpty());
}

// Changes each kind of control, closes, and starts again on the same settings. The values on disk
// are checked between the two, so a failure shows whether saving or restoring went wrong.
void TestForm1::closeSavesAndNextStartRestores() {
    WindowHarness h;
    Form1& first = h.start();
    FormatFrames& f = *part<FormatFrames>(first, "FormatFrames");
    // The custom profile comes first because it enables the controls below. A mouse click on a
    // disabled option button would do nothing.
    QVERIFY(f.selectProfile(QStringLiteral("Custom Format")));
    QVERIFY(part<QComboBox>(f, "Combo3")->isEnabled());
    part<QComboBox>(f, "Combo3")->setEditText(QStringLiteral("900"));
    // An extension without its dot is kept as typed: it is neither completed when saved nor when
    // restored.
    part<QComboBox>(f, "Combo9")->setEditText(QStringLiteral("avi"));
    part<QComboBox>(f, "Combo2")->setEditText(QStringLiteral("h264"));
    part<QComboBox>(f, "Combo6")->setEditText(QStringLiteral("48000"));
    part<QCheckBox>(f, "Check1")->setChecked(true);
    // The click goes to the left end at half height, where the indicator is. Without a position it
    // would go to the centre of the widget, which may lie outside the part of an option button
    // that reacts to clicks.
    QTest::mouseClick(part<QRadioButton>(f, "Option1"), Qt::LeftButton, {},
                      QPoint(8, part<QRadioButton>(f, "Option1")->height() / 2));
    QVERIFY(part<QRadioButton>(f, "Option1")->isChecked());
    // The folder does not exist on purpose: it has to come back unchanged and without a report at
    // the next start.
    part<QLineEdit>(first, "Text2")->setText(QStringLiteral("/no/such/folder"));
    QTest::mouseClick(part<QRadioButton>(first, "Option4"), Qt::LeftButton, {},
                      QPoint(8, part<QRadioButton>(first, "Option4")->height() / 2));

    first.close();
    QCOMPARE(h.onDisk(QStringLiteral("Op1")), QStringLiteral("Custom Format"));
    QCOMPARE(h.onDisk(QStringLiteral("Op3")), QStringLiteral("900"));
    QCOMPARE(h.onDisk(QStringLiteral("Op9")), QStringLiteral("1"));
    QCOMPARE(h.onDisk(QStringLiteral("Op10")), QStringLiteral("0"));
    // The two channel options exclude each other, so the one click on Option1 changes both keys.
    QCOMPARE(h.onDisk(QStringLiteral("Op11")), QStringLiteral("True"));
    QCOMPARE(h.onDisk(QStringLiteral("Op12")), QStringLiteral("False"));
    QCOMPARE(h.onDisk(QStringLiteral("Op13")), QStringLiteral("avi"));

    Form1& second = h.restart();
    // The controls are looked up again from the window that restart() returns; the pointers taken
    // from the first window must not be used for these checks.
    FormatFrames& g = *part<FormatFrames>(second, "FormatFrames");
    QVERIFY(h.reports().isEmpty());
    QCOMPARE(part<QComboBox>(g, "Combo1")->currentText(), QStringLiteral("Custom Format"));
    // Restoring the profile has to enable the custom controls as choosing it by hand does, not
    // just show its name.
    QVERIFY(part<QComboBox>(g, "Combo3")->isEnabled());
    QCOMPARE(part<QComboBox>(g, "Combo3")->currentText(), QStringLiteral("900"));
    QCOMPARE(part<QComboBox>(g, "Combo2")->currentText(), QStringLiteral("h264"));
    QCOMPARE(part<QComboBox>(g, "Combo6")->currentText(), QStringLiteral("48000"));
    QCOMPARE(part<QComboBox>(g, "Combo9")->currentText(), QStringLiteral("avi"));
    QCOMPARE(part<QCheckBox>(g, "Check1")->checkState(), Qt::Checked);
    QVERIFY(part<QRadioButton>(g, "Option1")->isChecked());
    QVERIFY(!part<QRadioButton>(g, "Option2")->isChecked());
    QCOMPARE(part<QLineEdit>(second, "Text2")->text(), QStringLiteral("/no/such/folder"));
    QVERIFY(part<QRadioButton>(second, "Option4")->isChecked());
    QVERIFY(!part<QRadioButton>(second, "Option3")->isChecked());
    // The frame follows Option3, so it is disabled after a start that restores Option4. The folder
    // text is restored all the same.
    QVERIFY(!part<QWidget>(second, "Frame6")->isEnabled());
}

// Each row gives the stored pairs, one control to look at and the state it should show. Keys a row
// leaves out are not stored, so their controls start from the defaults, which matters for the
// channel and folder options.
void TestForm1::storedValuesOfEveryForm_data() {
    QTest::addColumn<QStringList>("stored"); // key=value pairs written before the start
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown"); // box text; "clear"/"ticked"/"grey"; "on"/"off"

    // The pair "Op13=" splits into the key Op13 and an empty value, so the key is there but holds
    // nothing. The box falls back to its default extension.
    QTest::newRow("empty Op13 becomes .avi") << QStringList{"Op13="} << "Combo9"
                                             << ".avi";
    QTest::newRow("typed extension") << QStringList{"Op13=.xyz"} << "Combo9"
                                     << ".xyz";
    QTest::newRow("typed bit rate") << QStringList{"Op3=900"} << "Combo3"
                                    << "900";
    QTest::newRow("ticked") << QStringList{"Op9=1"} << "Check1"
                            << "ticked";
    QTest::newRow("grey") << QStringList{"Op10=2"} << "Check2"
                          << "grey";
    QTest::newRow("clear") << QStringList{"Op10=0"} << "Check2"
                           << "clear";
    // The number is rounded to the nearest state: 0.6 becomes 1, which is ticked. On closing, the
    // box is therefore stored as 1 and not as 0.6.
    QTest::newRow("rounded number") << QStringList{"Op9=0.6"} << "Check1"
                                    << "ticked";
    // Op12 is restored after Op11: a stored mono needs a stored "no stereo" to stay chosen.
    QTest::newRow("mono by word") << QStringList{"Op11=True", "Op12=False"} << "Option1"
                                  << "on";
    // Numbers work as well as words: 0 is off, while -1 here and 1 in a later row both mean on.
    QTest::newRow("mono by number") << QStringList{"Op11=-1", "Op12=0"} << "Option1"
                                    << "on";
    // Op12 is not stored, so stereo keeps its default of on. Being restored after mono, it takes
    // the choice back from Option1.
    QTest::newRow("stereo wins over mono") << QStringList{"Op11=True"} << "Option1"
                                           << "off";
    QTest::newRow("neither channel") << QStringList{"Op12=False"} << "Option2"
                                     << "off";
    QTest::newRow("option3 by word") << QStringList{"Option3=False"} << "Option3"
                                     << "off";
    QTest::newRow("option4 by number") << QStringList{"Option3=0", "Option4=1"} << "Option4"
                                       << "on";
    QTest::newRow("option4 by word") << QStringList{"Option3=False", "Option4=True"} << "Option3"
                                     << "off";
    // Restoring Option3 runs its click, which stores both keys before Option4 is read.
    QTest::newRow("option3 restored first") << QStringList{"Option4=True"} << "Option4"
                                            << "off";
    // Option3 is on by default, so its state alone would prove little. What counts is that no
    // report comes up, as one would for a word that cannot be read.
    QTest::newRow("option3 lower case") << QStringList{"Option3=true"} << "Option3"
                                        << "on";
}

// Runs one row: presets the pairs, starts, compares the control according to its type, then closes
// and checks the stored form. The pairs must be written before start(), which reads them.
void TestForm1::storedValuesOfEveryForm() {
    QFETCH(QStringList, stored);
    QFETCH(QString, control);
    QFETCH(QString, shown);

    WindowHarness h;
    // The key is the part before the first equals sign and the value is everything after it, so a
    // value may itself contain that sign.
    for (const QString& pair : stored)
        h.preset(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    Form1& w = h.start();
    // value(0) gives an empty report when the list is empty, where an index would be out of range.
    // The message can thus be built even if there is nothing to tell.
    QVERIFY2(h.reports().isEmpty(), qPrintable(h.reports().value(0).text));
    QWidget* widget = h.find<QWidget>(control.toLatin1().constData());
    QVERIFY(widget);
    // The type of the control decides how the expected word is read. A row for any other kind of
    // control needs a branch of its own, or its state would not be compared at all.
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        QCOMPARE(box->currentText(), shown);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        const char* state = check->checkState() == Qt::Unchecked ? "clear"
                            : check->checkState() == Qt::Checked ? "ticked"
                                                                 : "grey";
        QCOMPARE(QString::fromLatin1(state), shown);
    } else if (auto* option = qobject_cast<QRadioButton*>(widget)) {
        QCOMPARE(option->isChecked() ? QStringLiteral("on") : QStringLiteral("off"), shown);
    }
    // Holds for every row, whichever control it names: the folder frame is enabled exactly when
    // Option3 is chosen.
    QCOMPARE(part<QWidget>(w, "Frame6")->isEnabled(),
             part<QRadioButton>(w, "Option3")->isChecked());

    // What was restored is saved back in the stored form.
    w.close();
    // Just the check boxes are compared on disk, since their stored digit can differ from what was
    // preset. The words map back to 0, 1 and 2, so a grey box is stored as 2.
    if (control.startsWith(QLatin1String("Check"))) {
        const QString key =
            control == QLatin1String("Check1") ? QStringLiteral("Op9") : QStringLiteral("Op10");
        const QString form = shown == QLatin1String("clear")    ? QStringLiteral("0")
                             : shown == QLatin1String("ticked") ? QStringLiteral("1")
                                                                : QStringLiteral("2");
        QCOMPARE(h.onDisk(key), form);
    }
}

// Two values of the wrong form are stored: a word where a number belongs and a word that is
// neither True nor False. Each has to give its own report with its own line number, and start-up
// has to go on past both.
void TestForm1::aNonNumericCheckStateIsReportedAtItsLine() {
    WindowHarness h;
    h.preset(QStringLiteral("Op9"), QStringLiteral("ticked"));
    h.preset(QStringLiteral("Op11"), QStringLiteral("maybe"));
    Form1& w = h.start();
    const auto reports = h.reports();
    QCOMPARE(reports.size(), 2);
    // This report is written out in full to fix its exact wording and line breaks. The second one
    // is built with ErrorReportText, so it checks just the description, the place and the line.
    QCOMPARE(reports[0].text,
             QStringLiteral("Type mismatch\r\nin Clipvane2021/08/31.Form1.Form_Load at line 158"
                            "\r\rPlease email screenshot of this message to ") +
                 SupportAddress());
    QCOMPARE(reports[1].text,
             ErrorReportText(QStringLiteral("Type mismatch"), Form1::kLoadLocation, 162));
    // The controls keep what they had, and the steps after them ran.
    QCOMPARE(part<QCheckBox>(w, "Check1")->checkState(), Qt::Unchecked);
    // Op11 could not be read, so mono was not chosen and stereo keeps its default.
    QVERIFY(part<QRadioButton>(w, "Option2")->isChecked());
    QCOMPARE(part<QComboBox>(w, "Combo9")->currentText(), QStringLiteral(".avi"));
    QVERIFY(part<QRadioButton>(w, "Option3")->isChecked());
}

// The stored name differs from "Custom Format" in case alone, which shows that profiles are
// matched by exact case. The failed match is reported once and leaves the box without a selection
// and the custom controls disabled.
void TestForm1::aProfileOutsideTheCatalogueLeavesNoSelection() {
    WindowHarness h;
    h.preset(QStringLiteral("Op1"), QStringLiteral("custom format"));
    Form1& w = h.start();
    QCOMPARE(h.reports().size(), 1);
    QVERIFY(h.reports()[0].text.contains(QStringLiteral("Form_Load at line 142")));
    QCOMPARE(part<QComboBox>(w, "Combo1")->currentIndex(), -1);
    QCOMPARE(part<QComboBox>(w, "Combo1")->currentText(), QString());
    for (QWidget* custom : std::initializer_list<QWidget*>{
             part<QComboBox>(w, "Combo2"), part<QComboBox>(w, "Combo9"),
             part<QCheckBox>(w, "Check1"), part<QRadioButton>(w, "Option1"),
             part<QRadioButton>(w, "Option2")})
        QVERIFY(!custom->isEnabled());
    // Closing stores the empty profile; the next start reports it again and goes on.
    w.close();
    // The key has to be there with an empty value. A key that was not written would give
    // std::nullopt, which is not equal to an empty string.
    QCOMPARE(h.onDisk(QStringLiteral("Op1")), QString());
}

// Compares a start without a skin file with one that finds x/o.cjs in the program folder. The
// file's content becomes the window's style sheet unchanged.
void TestForm1::skinFileStylesTheWindow() {
    WindowHarness plain;
    QCOMPARE(plain.start().styleSheet(), QString());

    WindowHarness skinned;
    // The folder and the file have to be in place before start(), which reads them.
    QDir(skinned.programFolder()).mkpath(QStringLiteral("x"));
    const QByteArray sheet = "QPushButton { font-weight: bold; }";
    QFile file(skinned.programFolder() + QStringLiteral("/x/o.cjs"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sheet);
    // Closing writes out what is still buffered; without it, start-up might read an empty file.
    file.close();
    QCOMPARE(skinned.start().styleSheet(), QString::fromLatin1(sheet));
    QVERIFY(skinned.reports().isEmpty());
}

// No conversion runs here: beginRun() and endRun() mark the run by themselves, so the waiting
// close is tested without a transcoder.
void TestForm1::closeDuringARunWaitsForTheRunToEnd() {
    WindowHarness h;
    Form1& w = h.start();
    // Combo3 is disabled under the default profile, but code can still set its text. The changed
    // value tells this save apart from one of the defaults.
    part<QComboBox>(w, "Combo3")->setEditText(QStringLiteral("768"));
    w.beginRun();
    w.close();
    // Saved at once, but the window stays until the run on the stack has unwound.
    QCOMPARE(h.onDisk(QStringLiteral("Op3")), QStringLiteral("768"));
    QVERIFY(w.isVisible());
    QVERIFY(w.closeRequested());
    // The window stays visible but is disabled, so the user can start nothing new while the close
    // is pending.
    QVERIFY(!w.isEnabled());
    w.endRun();
    // The window may go away only once events are handled again, so this polls instead of checking
    // at once.
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(h.reports().isEmpty());
}

// Closes the window in the middle of a real conversion. The close has to end the process,
// ConvertMedia has to return with a cancelled outcome, and the window goes away after endRun().
void TestForm1::closeDuringAConversionEndsTheTranscoder() {
    // A stand-in transcoder that runs until it is ended, in a folder only we can write.
    QTemporaryDir temp;
    QVERIFY(QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
    // The copy gets the name ffmpeg.exe in the folder that TEMP is set to below, which is where
    // the converter picks up its transcoder.
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FAKES_DIR "/fake_sleep"),
                        temp.filePath(QStringLiteral("ffmpeg.exe"))));
    // Both variables are set before the window starts. The harness is declared after them and
    // after the folder, so it is destroyed first and the window does not outlive the files it
    // uses.
    const test::ScopedEnv tempVariable("TEMP", QFile::encodeName(temp.path()));
    const QString pidFile = temp.filePath(QStringLiteral("pid"));
    const test::ScopedEnv pidVariable("CLIPVANE_FAKE_PID", QFile::encodeName(pidFile));
    const QString source = temp.filePath(QStringLiteral("source.avi"));
    QFile sourceFile(source);
    QVERIFY(sourceFile.open(QIODevice::WriteOnly));
    sourceFile.close();

    WindowHarness h;
    Form1& w = h.start();
    QVERIFY(w.findChild<Avc*>(QStringLiteral("AVC1")) != nullptr);
    QCOMPARE(part<Avc>(w, "AVC1")->parent(), &w);

    // The time covers starting the process, noticing its id and ending it. The bound checked below
    // catches a close that leaves the conversion hanging for long.
    QElapsedTimer clock;
    clock.start();
    w.beginRun();
    // Filled in by the condition below and used again at the end to ask whether that process is
    // gone. It stays at zero or below until a process id can be read.
    qint64 pid = 0;
    // Has to be set up before ConvertMedia, which does not return until the transcoder has ended.
    // Waiting for the process id makes sure that the close meets a running process and not one
    // still to be started.
    const test::ActWhen closeWindow(
        "the transcoder's process id", [&] { return (pid = test::StartedPid(pidFile)) > 0; },
        [&] { w.close(); });
    part<Avc>(w, "AVC1")->SourceFile(source);
    part<Avc>(w, "AVC1")->DestFile(temp.filePath(QStringLiteral("result.avi")));
    part<Avc>(w, "AVC1")->ConvertMedia(true); // returns once the close has ended the transcoder
    // Rules out that ConvertMedia returned for another reason, such as a transcoder that did not
    // start, before the window was closed.
    QVERIFY(closeWindow.acted());
    QVERIFY(clock.elapsed() < 20000);
    // Ending the process through a close counts as cancelled, not as a failed conversion.
    QCOMPARE(part<Avc>(w, "AVC1")->lastOutcome().kind, ConversionOutcome::Kind::Cancelled);
    QVERIFY(test::ProcessIsGone(pid));
    // The conversion is over, but the run is not: the window has to stay until endRun(), because
    // the code that started the run may still be using it.
    QVERIFY(w.isVisible());
    w.endRun();
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(h.reports().isEmpty());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
