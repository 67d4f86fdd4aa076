// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowHarness.h"
#include "gui/areas/FormatFrames.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetStore.h"
#include "support/ChooseItem.h"
#include "support/WindowPart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace clipvane;
using clipvane::test::choose;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

// The twelve controls that only "Custom Format" and the presets use.
bool customBoxesEnabled(const Form1& w) {
    bool any = false;
    bool all = true;
    for (const char* name : {"Combo2", "Combo3", "Combo4", "Combo5", "Combo6", "Combo7", "Combo8",
                             "Combo9", "Check1", "Check2", "Option1", "Option2"}) {
        const bool on = part<QWidget>(w, name)->isEnabled();
        any = any || on;
        all = all && on;
    }
    if (any != all)
        qWarning("the custom controls are partly enabled");
    return all;
}

} // namespace

// The profiles for today's devices in the window: a group of their own in the profile box,
// between the catalogue and the presets, chosen, remembered and run like any profile.
class TestProfileGroups : public QObject {
    Q_OBJECT
private slots:
    void theGroupStandsBetweenTheCatalogueAndThePresets();
    void aRememberedProfileComesBack_data();
    void aRememberedProfileComesBack();
    void choosingOneLeavesTheCustomBoxesAlone();
};

void TestProfileGroups::theGroupStandsBetweenTheCatalogueAndThePresets() {
    WindowHarness h;
    PresetStore store(PresetStore::folderBeside(h.settingsFile()));
    ProfileFormValues values;
    values.Combo2 = QStringLiteral("mpeg4");
    values.Combo3 = QStringLiteral("360");
    values.Combo4 = QStringLiteral("mp2");
    values.Combo5 = QStringLiteral("128");
    values.Combo6 = QStringLiteral("44100");
    values.Combo7 = QStringLiteral("25");
    values.Combo8 = QStringLiteral("320x240");
    values.Combo9 = QStringLiteral(".avi");
    values.Option2 = true;
    store.save(QStringLiteral("Holiday"), values);
    Form1& w = h.start();
    QComboBox* box = part<QComboBox>(w, "Combo1");

    const qsizetype catalogue = Catalogue::profiles().size();
    const qsizetype today = Catalogue::todayProfiles().size();
    QCOMPARE(catalogue, 33);
    QCOMPARE(today, 12);
    QCOMPARE(box->count(), catalogue + 1 + today + 1 + 1);
    for (qsizetype i = 0; i < box->count(); ++i) {
        const bool separator = box->itemData(int(i), Qt::AccessibleDescriptionRole).toString() ==
                               QLatin1String("separator");
        QString expected;
        if (i < catalogue)
            expected = Catalogue::profiles().at(i);
        else if (i > catalogue && i <= catalogue + today)
            expected = Catalogue::todayProfiles().at(i - catalogue - 1);
        else if (i == box->count() - 1)
            expected = QStringLiteral("Holiday");
        QCOMPARE(box->itemText(int(i)), expected);
        QCOMPARE(separator, expected.isEmpty());
        // A separator can never be chosen, by the keys or the pointer.
        QCOMPARE(bool(box->model()->flags(box->model()->index(int(i), 0)) & Qt::ItemIsEnabled),
                 !separator);
    }
    QCOMPARE(Catalogue::todayProfiles().first(), QStringLiteral("MP4 H.264 (plays everywhere)"));
    QCOMPARE(Catalogue::todayProfiles().last(), QStringLiteral("GIF for sharing"));
    // The first start's choice is the catalogue's, as before.
    QCOMPARE(box->currentText(), QStringLiteral("AVI (MPEG4-XviD-Best Quality)"));
    QVERIFY(h.reports().isEmpty());

    // The key below the catalogue's last profile goes on into the new group.
    box->setFocus();
    QVERIFY(part<FormatFrames>(w, "FormatFrames")->selectProfile(Catalogue::profiles().last()));
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), Catalogue::todayProfiles().first());
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), Catalogue::profiles().last());
}

void TestProfileGroups::aRememberedProfileComesBack_data() {
    QTest::addColumn<QString>("profile");
    for (const QString& name :
         {QStringLiteral("MP4 H.264 (plays everywhere)"),
          QStringLiteral("MOV ProRes 422 (for editing)"), QStringLiteral("GIF for sharing")})
        QTest::newRow(qPrintable(name)) << name;
}

void TestProfileGroups::aRememberedProfileComesBack() {
    QFETCH(QString, profile);

    WindowHarness h;
    Form1& first = h.start();
    choose(part<QComboBox>(first, "Combo1"), profile);
    Form1& second = h.restart();
    QCOMPARE(part<QComboBox>(second, "Combo1")->currentText(), profile);
    QCOMPARE(part<FormatFrames>(second, "FormatFrames")->profileForRun(), profile);
    QVERIFY(!customBoxesEnabled(second));
    // A preset of one's own can start from it.
    QVERIFY(part<QPushButton>(second, "SavePreset")->isEnabled());
    QVERIFY(h.reports().isEmpty());

    // Stored by an earlier start under the profile box's key, as any profile is.
    WindowHarness stored;
    stored.preset(QStringLiteral("Op1"), profile);
    QCOMPARE(part<QComboBox>(stored.start(), "Combo1")->currentText(), profile);
    QVERIFY(stored.reports().isEmpty());
}

void TestProfileGroups::choosingOneLeavesTheCustomBoxesAlone() {
    WindowHarness h;
    Form1& w = h.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");
    choose(part<QComboBox>(w, "Combo1"), Catalogue::customFormat());
    QVERIFY(customBoxesEnabled(w));
    part<QComboBox>(w, "Combo3")->setEditText(QStringLiteral("900"));
    const ProfileFormValues before = f.customValues();

    choose(part<QComboBox>(w, "Combo1"), QStringLiteral("Opus sound"));
    QVERIFY(!customBoxesEnabled(w));
    QCOMPARE(f.profileForRun(), QStringLiteral("Opus sound"));
    QCOMPARE(f.customValues(), before);
    choose(part<QComboBox>(w, "Combo1"), Catalogue::customFormat());
    QVERIFY(customBoxesEnabled(w));
    QCOMPARE(f.customValues(), before);
}

QTEST_MAIN(TestProfileGroups)
#include "tst_profilegroups.moc"
