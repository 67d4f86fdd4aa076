// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Failure.h"
#include "gui/areas/FormatFrames.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileFormValues.h"
#include "support/WindowPart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

using namespace clipvane;
using clipvane::test::part;

namespace {

// Checks the FormatFrames widget together with the Catalogue tables that feed it. The lists go
// from Catalogue into the combo boxes, the default texts go in through restoreText, and the chosen
// profile decides whether the custom controls are enabled. The tests then read the state back
// through storedText, customValues or the child widgets themselves, which they find by object
// name. Each widget test builds its own FormatFrames, so none depends on what another left behind.
// Filling has to come before any profile is selected, because the profile box takes only texts it
// already lists.
QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// The start-up order of the window: fill, restore the first-start texts, enable.
void applyFirstStart(FormatFrames& frames) {
    // The lists must be there first: the table's first entry is the profile for Combo1, and
    // restoreText refuses a profile that the box does not list.
    frames.FillFormatLists();
    for (const Catalogue::ControlDefault& entry : Catalogue::controlDefaults())
        frames.restoreText(entry.control, entry.value);
    // Comes last so that it sees the restored profile. The default is an AVI profile, not the
    // custom format, so the custom controls end up disabled.
    frames.EnableCustomFormat();
}

const QList<QWidget*> customControls(const FormatFrames& frames) {
    // Eight boxes, two check boxes and two option buttons make the twelve controls that follow the
    // profile. Combo1 is left out because it is the one that decides, and it must stay usable in
    // both states.
    return {part<QComboBox>(frames, "Combo9"),     part<QComboBox>(frames, "Combo2"),
            part<QComboBox>(frames, "Combo3"),     part<QComboBox>(frames, "Combo4"),
            part<QComboBox>(frames, "Combo5"),     part<QComboBox>(frames, "Combo6"),
            part<QComboBox>(frames, "Combo7"),     part<QComboBox>(frames, "Combo8"),
            part<QCheckBox>(frames, "Check1"),     part<QCheckBox>(frames, "Check2"),
            part<QRadioButton>(frames, "Option1"), part<QRadioButton>(frames, "Option2")};
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in "_data"
// to get the rows for the slot of the same name without that ending.
class TestFormatFrames : public QObject {
    Q_OBJECT

private slots:
    void catalogueCountsAndSpelling();
    void controlDefaultsTable();
    void fillAppendsInOrderWithoutSelecting();
    void fillDoesNotClear();
    void namesAndAccessibleNames_data();
    void namesAndAccessibleNames();
    void layoutPlacesFrames();
    void profileBoxAcceptsOnlyItsItems();
    void enablingTouchesExactlyTheTwelve();
    void emptyProfileDisables();
    void channelsCanBeCleared();
    void customValuesReadTheControls();
    void clicksOnACheckBoxGoBetweenTickedAndClear_data();
    void clicksOnACheckBoxGoBetweenTickedAndClear();
    void storedTextsRoundTrip_data();
    void storedTextsRoundTrip();
    void firstStartGrab();
};

// The sizes and positions are pinned because the boxes show these lists in the same order. Adding
// an entry means updating its count here, any later index below, and the doubled counts in
// fillDoesNotClear where Combo1 or Combo9 is concerned.
void TestFormatFrames::catalogueCountsAndSpelling() {
    QCOMPARE(Catalogue::profiles().size(), 33);
    QCOMPARE(Catalogue::videoCodecs().size(), 72);
    QCOMPARE(Catalogue::audioCodecs().size(), 46);
    QCOMPARE(Catalogue::videoBitrates().size(), 7);
    QCOMPARE(Catalogue::frameRates().size(), 5);
    QCOMPARE(Catalogue::frameSizes().size(), 10);
    QCOMPARE(Catalogue::audioBitrates().size(), 8);
    QCOMPARE(Catalogue::sampleRates().size(), 4);
    QCOMPARE(Catalogue::extensions().size(), 40);

    // Ends and a few easily mistyped identifiers.
    QCOMPARE(Catalogue::profiles().first(), Catalogue::customFormat());
    QCOMPARE(Catalogue::profiles().last(), QStringLiteral("MP3 Sound (MP3)"));
    // There is no blank before the bracket. The spelling with a blank is one of the near misses
    // that profileBoxAcceptsOnlyItsItems expects to be refused.
    QCOMPARE(Catalogue::profiles().at(17), QStringLiteral("WMV(WindowsMedia-Compatible)"));
    QCOMPARE(Catalogue::profiles().at(8), QStringLiteral("Animated GIF (Same as Input) GIF"));
    QCOMPARE(Catalogue::profiles().at(10), QStringLiteral("iPOD Video2 (640x480) MPEG4"));
    QCOMPARE(Catalogue::videoCodecs().first(), QStringLiteral("4xm"));
    QCOMPARE(Catalogue::videoCodecs().at(58), QStringLiteral("xvid"));
    QCOMPARE(Catalogue::videoCodecs().last(), QStringLiteral("pbm"));
    QCOMPARE(Catalogue::audioCodecs().at(3), QStringLiteral("amr_nb"));
    QCOMPARE(Catalogue::audioCodecs().last(), QStringLiteral("flac"));
    QCOMPARE(Catalogue::extensions().first(), QStringLiteral(".3g2"));
    QCOMPARE(Catalogue::extensions().at(10), QStringLiteral(".dvr-ms"));
    QCOMPARE(Catalogue::extensions().last(), QStringLiteral(".wms"));
    // Short enough to compare whole, so both the order and the exact texts are fixed, including
    // "29.97", which is also the default for Combo7.
    QCOMPARE(Catalogue::frameRates(), QStringList({"30", "29.97", "25", "24", "11"}));

    // Identifiers are matched exactly, so none may repeat.
    for (const QStringList* list : {&Catalogue::profiles(), &Catalogue::videoCodecs(),
                                    &Catalogue::audioCodecs(), &Catalogue::extensions()})
        QCOMPARE(QSet<QString>(list->begin(), list->end()).size(), list->size());
    // The dot belongs to the list entries only; Combo9 itself also accepts a typed "avi" without
    // one, as later tests show.
    for (const QString& extension : Catalogue::extensions())
        QVERIFY2(extension.startsWith(u'.'), qPrintable(extension));
}

void TestFormatFrames::controlDefaultsTable() {
    const auto& table = Catalogue::controlDefaults();
    QCOMPARE(table.size(), 13);
    // Collecting each column into its own list lets one comparison cover its order and contents,
    // and a mismatch names the index at which it starts.
    QStringList keys, controls, values;
    for (const auto& entry : table) {
        keys << entry.key;
        controls << entry.control;
        values << entry.value;
    }
    // The keys count up without a gap, but the controls do not follow the same numbering: "Op9"
    // belongs to Check1, and Combo9 comes last as "Op13".
    QCOMPARE(keys, QStringList({"Op1", "Op2", "Op3", "Op4", "Op5", "Op6", "Op7", "Op8", "Op9",
                                "Op10", "Op11", "Op12", "Op13"}));
    QCOMPARE(controls,
             QStringList({"Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "Combo6", "Combo7",
                          "Combo8", "Check1", "Check2", "Option1", "Option2", "Combo9"}));
    // These are stored texts, not typed values: a check box is kept as a digit and an option
    // button as "True" or "False". The pair "False", "True" for Option1 and Option2 means stereo
    // at first start.
    QCOMPARE(values, QStringList({"AVI (MPEG4-XviD-Best Quality)", "mpeg4", "360", "mp2", "128",
                                  "44100", "29.97", "320x240", "0", "0", "False", "True", ".avi"}));
    // Index i holds key "Op" with i + 1, so 8 is "Op9" for Check1, 11 is "Op12" for Option2 and 12
    // is "Op13" for Combo9. That gives one sample of each control kind.
    QCOMPARE(table.at(8).kind, Catalogue::ControlKind::CheckBox);
    QCOMPARE(table.at(11).kind, Catalogue::ControlKind::OptionButton);
    QCOMPARE(table.at(12).kind, Catalogue::ControlKind::Box);
}

void TestFormatFrames::fillAppendsInOrderWithoutSelecting() {
    FormatFrames frames;
    frames.FillFormatLists();
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo1")),
             Catalogue::profiles() + QStringList{QString()} + Catalogue::todayProfiles());
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo2")), Catalogue::videoCodecs());
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo3")), Catalogue::videoBitrates());
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo4")), Catalogue::audioCodecs());
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo5")), Catalogue::audioBitrates());
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo6")), Catalogue::sampleRates());
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo7")), Catalogue::frameRates());
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo8")), Catalogue::frameSizes());
    QCOMPARE(itemsOf(part<QComboBox>(frames, "Combo9")), Catalogue::extensions());
    for (const QComboBox* box : frames.findChildren<QComboBox*>()) {
        QVERIFY2(box->currentText().isEmpty(), qPrintable(box->objectName()));
        QCOMPARE(box->currentIndex(), -1);
    }
}

void TestFormatFrames::fillDoesNotClear() {
    FormatFrames frames;
    part<QComboBox>(frames, "Combo3")->setEditText(QStringLiteral("900"));
    frames.FillFormatLists();
    frames.FillFormatLists();
    QCOMPARE(part<QComboBox>(frames, "Combo1")->count(), 2 * (33 + 1 + 12));
    QCOMPARE(part<QComboBox>(frames, "Combo9")->count(), 80);
    QCOMPARE(part<QComboBox>(frames, "Combo3")->currentText(), QStringLiteral("900"));
}

void TestFormatFrames::namesAndAccessibleNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessible");
    // An empty frame name marks the rows for the frames themselves, for which the parent check is
    // skipped.
    QTest::addColumn<QString>("frame");

    QTest::newRow("Combo1") << "Combo1"
                            << "Profile"
                            << "Frame3";
    QTest::newRow("Combo2") << "Combo2"
                            << "Codec"
                            << "Frame4";
    QTest::newRow("Combo3") << "Combo3"
                            << "Bitrate"
                            << "Frame4";
    QTest::newRow("Combo7") << "Combo7"
                            << "Framerate"
                            << "Frame4";
    QTest::newRow("Combo8") << "Combo8"
                            << "Size"
                            << "Frame4";
    QTest::newRow("Combo9") << "Combo9"
                            << "Extension"
                            << "Frame4";
    QTest::newRow("Check1") << "Check1"
                            << "SameQuality"
                            << "Frame4";
    QTest::newRow("Check2") << "Check2"
                            << "DeInterlace"
                            << "Frame4";
    // Combo4 shares the name "Codec" with Combo2, and Combo5 shares "Bitrate" with Combo3, so the
    // frame column is what tells the audio control from the video one.
    QTest::newRow("Combo4") << "Combo4"
                            << "Codec"
                            << "Frame5";
    QTest::newRow("Combo5") << "Combo5"
                            << "Bitrate"
                            << "Frame5";
    QTest::newRow("Combo6") << "Combo6"
                            << "Samples"
                            << "Frame5";
    QTest::newRow("Option1") << "Option1"
                             << "Mono"
                             << "Frame5";
    QTest::newRow("Option2") << "Option2"
                             << "Stereo"
                             << "Frame5";
    QTest::newRow("Frame3") << "Frame3"
                            << "Profile"
                            << "";
    QTest::newRow("Frame4") << "Frame4"
                            << "Video (Profile = Custom Format)"
                            << "";
    QTest::newRow("Frame5") << "Frame5"
                            << "Audio (Profile = Custom Format)"
                            << "";
}

void TestFormatFrames::namesAndAccessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, accessible);
    QFETCH(QString, frame);

    FormatFrames frames;
    auto* control = frames.findChild<QWidget*>(name);
    // Stops the row when no child has that name; the lines below dereference the pointer.
    QVERIFY(control);
    QCOMPARE(control->accessibleName(), accessible);
    if (!frame.isEmpty())
        QCOMPARE(control->parentWidget()->objectName(), frame);
    // The casts give null for other kinds of widget, so a row checks only the visible text its
    // control has: a title for a group box, a caption for a button.
    if (auto* box = qobject_cast<QGroupBox*>(control))
        QCOMPARE(box->title(), accessible);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), accessible);
    // A box's label carries the same text and points at the box.
    for (const QLabel* label : frames.findChildren<QLabel*>())
        if (label->buddy() == control)
            QCOMPARE(label->text(), accessible);
}

void TestFormatFrames::layoutPlacesFrames() {
    FormatFrames frames;
    applyFirstStart(frames);
    // Taking the hinted size gives the layout the room it asks for, so the order of the parts does
    // not depend on a default window size.
    frames.resize(frames.sizeHint());
    frames.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frames));

    // geometry() is relative to the parent widget, so these rectangles can be compared only with
    // those of siblings. They are read after the window is exposed, when the layout has been
    // applied.
    const QRect profile = part<QGroupBox>(frames, "Frame3")->geometry();
    const QRect video = part<QGroupBox>(frames, "Frame4")->geometry();
    const QRect audio = part<QGroupBox>(frames, "Frame5")->geometry();
    // QRect::bottom() and right() name the last pixel inside the rectangle, so a strict "less
    // than" means that the two frames do not overlap. The profile frame lies above both others,
    // which stand side by side.
    QVERIFY(profile.bottom() < video.top());
    QVERIFY(profile.bottom() < audio.top());
    QVERIFY(video.right() < audio.left());
    QCOMPARE(video.top(), audio.top());

    // Each label stands left of its box, rows in table order.
    const QList<std::pair<QLabel*, QWidget*>> rows = {
        {part<QLabel>(frames, "Label2"), part<QComboBox>(frames, "Combo2")},
        {part<QLabel>(frames, "Label3"), part<QComboBox>(frames, "Combo3")},
        {part<QLabel>(frames, "Label4"), part<QComboBox>(frames, "Combo7")},
        {part<QLabel>(frames, "Label8"), part<QComboBox>(frames, "Combo8")},
        {part<QLabel>(frames, "Label18"), part<QComboBox>(frames, "Combo9")}};
    // Starts below any valid position, so that a first box at top 0 would still pass; from then on
    // each box must start lower than the one before.
    int lastTop = -1;
    for (auto [label, box] : rows) {
        QVERIFY(label->geometry().right() < box->geometry().left());
        QVERIFY(box->geometry().top() > lastTop);
        lastTop = box->geometry().top();
    }
    // lastTop now holds the top of Combo9, the last row of the table, so the two check boxes must
    // come below the extension.
    QVERIFY(part<QCheckBox>(frames, "Check1")->geometry().top() > lastTop);
    QVERIFY(part<QCheckBox>(frames, "Check1")->geometry().right() <
            part<QCheckBox>(frames, "Check2")->geometry().left());
    QVERIFY(part<QLabel>(frames, "Label16")->geometry().right() <
            part<QRadioButton>(frames, "Option1")->geometry().left());
    QVERIFY(part<QRadioButton>(frames, "Option1")->geometry().right() <
            part<QRadioButton>(frames, "Option2")->geometry().left());
    // Equal tops put both option buttons on one line, after their label.
    QCOMPARE(part<QRadioButton>(frames, "Option1")->geometry().top(),
             part<QRadioButton>(frames, "Option2")->geometry().top());
}

void TestFormatFrames::profileBoxAcceptsOnlyItsItems() {
    FormatFrames frames;
    frames.FillFormatLists();
    QVERIFY(!part<QComboBox>(frames, "Combo1")->isEditable());
    QVERIFY(frames.selectProfile(QStringLiteral("Zune WMV")));
    QCOMPARE(part<QComboBox>(frames, "Combo1")->currentText(), QStringLiteral("Zune WMV"));

    // Outside texts, including near misses of real items, change nothing.
    for (const QString& text : {QStringLiteral("Nonsense"), QStringLiteral("zune wmv"),
                                QStringLiteral("WMV (WindowsMedia-Compatible)"), QString()}) {
        QVERIFY(!frames.selectProfile(text));
        // The groups' separator is an item of empty text; only selectProfile knows it
        // for what it is.
        if (!text.isEmpty())
            part<QComboBox>(frames, "Combo1")->setCurrentText(text);
        QCOMPARE(part<QComboBox>(frames, "Combo1")->currentText(), QStringLiteral("Zune WMV"));
    }
    QCOMPARE(part<QComboBox>(frames, "Combo1")->count(), 33 + 1 + 12);

    // Every other box takes a typed text as it stands.
    part<QComboBox>(frames, "Combo9")->setCurrentText(QStringLiteral("avi"));
    QCOMPARE(part<QComboBox>(frames, "Combo9")->currentText(), QStringLiteral("avi"));
    part<QComboBox>(frames, "Combo3")->setCurrentText(QStringLiteral("900"));
    QCOMPARE(part<QComboBox>(frames, "Combo3")->currentText(), QStringLiteral("900"));
    QCOMPARE(part<QComboBox>(frames, "Combo3")->count(), 7);
}

void TestFormatFrames::enablingTouchesExactlyTheTwelve() {
    FormatFrames frames;
    applyFirstStart(frames);
    frames.show();

    const QList<QWidget*> twelve = customControls(frames);
    // The frames and labels stay enabled throughout.
    QList<QWidget*> others = {part<QGroupBox>(frames, "Frame3"), part<QGroupBox>(frames, "Frame4"),
                              part<QGroupBox>(frames, "Frame5"), part<QComboBox>(frames, "Combo1")};
    for (QLabel* label : frames.findChildren<QLabel*>())
        others.append(label);

    // A failing QVERIFY2 inside the lambda returns from the lambda only: the test is marked as
    // failed, but the steps after the call still run.
    auto checkState = [&](bool expected) {
        for (QWidget* control : twelve)
            QVERIFY2(control->isEnabled() == expected, qPrintable(control->objectName()));
        for (QWidget* other : others)
            QVERIFY2(other->isEnabled(), qPrintable(other->objectName()));
    };

    // The first-start profile is not the custom format, so the twelve begin disabled.
    checkState(false);

    // Change the custom contents while enabled; they must survive a round trip.
    QVERIFY(frames.selectProfile(Catalogue::customFormat()));
    checkState(true);
    part<QComboBox>(frames, "Combo3")->setCurrentText(QStringLiteral("900"));
    part<QComboBox>(frames, "Combo9")->setCurrentText(QStringLiteral(".mkv"));
    part<QCheckBox>(frames, "Check1")->setChecked(true);
    part<QRadioButton>(frames, "Option1")->setChecked(true);
    // Taken with two typed texts, a tick and mono in place, all different from the defaults, so a
    // reset to the defaults would show up in the comparisons below.
    const ProfileFormValues before = frames.customValues();

    QVERIFY(frames.selectProfile(QStringLiteral("3GP (for Mobile)")));
    checkState(false);
    // Disabling must neither clear nor alter the controls; customValues reads the same from
    // disabled controls as from enabled ones.
    QCOMPARE(frames.customValues(), before);

    // A user's pick in the list behaves the same as a change made in code.
    part<QComboBox>(frames, "Combo1")->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by hand.
    // Index 0 is the custom format, the first entry of the profile list.
    emit part<QComboBox>(frames, "Combo1")->activated(0);
    checkState(true);
    QCOMPARE(frames.customValues(), before);
    // Mono was chosen above against the stereo default, so finding it still selected shows that
    // the option pair came through the round trip as well.
    QVERIFY(part<QRadioButton>(frames, "Option1")->isChecked());
    QVERIFY(!part<QRadioButton>(frames, "Option2")->isChecked());
}

void TestFormatFrames::emptyProfileDisables() {
    FormatFrames frames;
    frames.FillFormatLists();
    frames.selectProfile(Catalogue::customFormat());
    // Confirms the starting point: without enabled controls here, the check at the end would pass
    // even if the empty profile had no effect.
    QVERIFY(part<QComboBox>(frames, "Combo2")->isEnabled());
    // Index -1 leaves the box with no current item and an empty text, which counts as a profile
    // other than the custom format.
    part<QComboBox>(frames, "Combo1")->setCurrentIndex(-1);
    QCOMPARE(part<QComboBox>(frames, "Combo1")->currentText(), QString());
    for (QWidget* control : customControls(frames))
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
}

void TestFormatFrames::channelsCanBeCleared() {
    FormatFrames frames;
    // The second argument stands for Option2, so this selects stereo.
    frames.setChannels(false, true);
    QVERIFY(part<QRadioButton>(frames, "Option2")->isChecked());
    part<QRadioButton>(frames, "Option1")->click();
    QVERIFY(part<QRadioButton>(frames, "Option1")->isChecked());
    QVERIFY(!part<QRadioButton>(frames, "Option2")->isChecked()); // an exclusive pair

    // Stored as "False"/"False": neither is selected.
    frames.restoreText(QStringLiteral("Option1"), QStringLiteral("False"));
    frames.restoreText(QStringLiteral("Option2"), QStringLiteral("False"));
    // Option1 was the selected one here. Qt ignores setChecked(false) on the checked button of an
    // exclusive group, so a plain call would leave it on; restoreText has to lift the exclusivity
    // for a moment to reach a state with neither selected.
    QVERIFY(!part<QRadioButton>(frames, "Option1")->isChecked());
    QVERIFY(!part<QRadioButton>(frames, "Option2")->isChecked());

    // Clearing both must not leave the pair independent for good, so one is selected again and the
    // other clicked.
    frames.setChannels(false, true);
    part<QRadioButton>(frames, "Option1")->click();
    QVERIFY(
        !part<QRadioButton>(frames, "Option2")->isChecked()); // still exclusive after the release
}

void TestFormatFrames::customValuesReadTheControls() {
    FormatFrames frames;
    applyFirstStart(frames);
    // The expected values come from the shared profile cases, which ties the defaults table to the
    // values used there: a change to one needs a change to the other.
    QCOMPARE(frames.customValues(), test::firstStartValues());
    QCOMPARE(part<QComboBox>(frames, "Combo1")->currentText(),
             QStringLiteral("AVI (MPEG4-XviD-Best Quality)"));
}

void TestFormatFrames::clicksOnACheckBoxGoBetweenTickedAndClear_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("restored");
    QTest::addColumn<QStringList>("afterClicks"); // stored state after each click
    for (const char* control : {"Check1", "Check2"}) {
        // In the stored text "1" is ticked and "2" is grey, the reverse of the numbers in
        // Qt::CheckState, where partly checked is 1 and checked is 2. Grey is a state that can be
        // restored but not clicked into: the first click clears it, and after that the clicks
        // alternate.
        QTest::addRow("%s grey", control) << control << "2" << QStringList{"0", "1", "0", "1"};
        QTest::addRow("%s clear", control) << control << "0" << QStringList{"1", "0", "1"};
        QTest::addRow("%s ticked", control) << control << "1" << QStringList{"0", "1", "0"};
    }
}

void TestFormatFrames::clicksOnACheckBoxGoBetweenTickedAndClear() {
    QFETCH(QString, control);
    QFETCH(QString, restored);
    QFETCH(QStringList, afterClicks);

    FormatFrames frames;
    applyFirstStart(frames);
    // The first-start profile leaves the check boxes disabled, and a disabled widget ignores
    // clicks and keys.
    QVERIFY(frames.selectProfile(QStringLiteral("Custom Format")));
    frames.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frames));
    frames.restoreText(control, restored);
    auto* box = frames.findChild<QCheckBox*>(control);
    QVERIFY(box);
    // A grey box shows the stored state; only a ticked one switches its setting on.
    const auto switchedOn = [&] {
        const ProfileFormValues values = frames.customValues();
        // Only Check1 and Check2 occur in the rows, so anything that is not Check1 reads the other
        // field.
        return control == QLatin1String("Check1") ? values.Check1 : values.Check2;
    };
    // Checked before the first click, so that a fault in restoring is not taken for one in
    // clicking. A restored "2" must read back as "2" while its setting counts as off.
    QCOMPARE(frames.storedText(control), restored);
    QCOMPARE(switchedOn(), restored == QLatin1String("1"));

    // Mouse and space bar alike.
    for (qsizetype i = 0; i < afterClicks.size(); ++i) {
        // Even steps use the mouse and odd ones the space bar. For the grey row that gives a mouse
        // click from "2" to "0", a key from "0" to "1", a click back to "0" and a key to "1"
        // again.
        if (i % 2 == 0)
            QTest::mouseClick(box, Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(frames.storedText(control), afterClicks[i]);
        QCOMPARE(switchedOn(), afterClicks[i] == QLatin1String("1"));
    }
}

void TestFormatFrames::storedTextsRoundTrip_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<bool>("refused"); // a value of the wrong form fails, control unchanged

    QTest::newRow("profile") << "Combo1"
                             << "Zune WMV"
                             << "Zune WMV" << false;
    // "Zune" is only the beginning of a listed profile, so it is refused and the first-start
    // profile is read back.
    QTest::newRow("unknown profile kept out") << "Combo1"
                                              << "Zune"
                                              << "AVI (MPEG4-XviD-Best Quality)" << true;
    QTest::newRow("typed bit rate") << "Combo3"
                                    << "900"
                                    << "900" << false;
    QTest::newRow("extension without dot") << "Combo9"
                                           << "avi"
                                           << "avi" << false;
    // An empty text is a valid content for this box, not a sign that the value is missing.
    QTest::newRow("empty extension") << "Combo9"
                                     << ""
                                     << "" << false;
    QTest::newRow("check on") << "Check1"
                              << "1"
                              << "1" << false;
    QTest::newRow("check off") << "Check2"
                               << "0"
                               << "0" << false;
    QTest::newRow("mono") << "Option1"
                          << "True"
                          << "True" << false;
    // The truth value is read regardless of case but always written back with a capital.
    QTest::newRow("mono in lower case") << "Option1"
                                        << "true"
                                        << "True" << false;
    // Option1 is already off at first start, so this row ends with neither button selected.
    QTest::newRow("stereo off") << "Option2"
                                << "False"
                                << "False" << false;
    QTest::newRow("grey check") << "Check1"
                                << "2"
                                << "2" << false;
    // For the refused rows the text read back is the control's first-start value: "0" for Check1
    // here and "True" for Option2 below.
    QTest::newRow("check state not a number") << "Check1"
                                              << "x"
                                              << "0" << true;
    QTest::newRow("option not a truth value") << "Option2"
                                              << "maybe"
                                              << "True" << true;
}

void TestFormatFrames::storedTextsRoundTrip() {
    QFETCH(QString, control);
    QFETCH(QString, stored);
    QFETCH(QString, readBack);
    QFETCH(bool, refused);

    FormatFrames frames;
    applyFirstStart(frames);
    // Every default must come back exactly as the table has it. This also fixes the state that the
    // refused rows are measured against.
    for (const Catalogue::ControlDefault& entry : Catalogue::controlDefaults())
        QCOMPARE(frames.storedText(entry.control), entry.value);

    if (refused)
        QVERIFY_THROWS_EXCEPTION(Failure, frames.restoreText(control, stored));
    else
        frames.restoreText(control, stored);
    // Checked after a refusal too: restoreText must throw before it has changed the control.
    QCOMPARE(frames.storedText(control), readBack);
}

void TestFormatFrames::firstStartGrab() {
    FormatFrames frames;
    applyFirstStart(frames);
    // expandedTo takes the larger value in each direction, so the width is at least 640 and the
    // height stays as hinted: a hint of 500 by 300 would give 640 by 300.
    frames.resize(frames.sizeHint().expandedTo(QSize(640, 0)));
    frames.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frames));
    const QString target = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    // Without the variable the test only shows the window. With it, the folder must already exist,
    // since saving does not create it and a failed save fails the test.
    if (!target.isEmpty())
        QVERIFY(frames.grab().save(target + QStringLiteral("/profile-frames.png")));
}

// Creates a full QApplication, which widgets need before the first one is built.
QTEST_MAIN(TestFormatFrames)
#include "tst_formatframes.moc"
