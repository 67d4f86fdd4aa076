// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowHarness.h"
#include "gui/areas/OutputFolderArea.h"
#include "profiles/ProfileFormValues.h"
#include "support/WindowPart.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

// What a run reads of the output choice.
bool keepDatesForRun(const Form1& w) {
    ProfileFormValues values;
    values.KeepDates = !part<QCheckBox>(w, "KeepDates")->isChecked(); // must be overwritten
    part<OutputFolderArea>(w, "Frame1")->readChoice(values);
    return values.KeepDates;
}

} // namespace

// "Keep the files' dates": on at a first start, remembered from the moment it is clicked,
// usable wherever the results go, and read by the run.
class TestKeepDates : public QObject {
    Q_OBJECT
private slots:
    void storedValueAtStart_data();
    void storedValueAtStart();
    void aClickIsRememberedAtOnce();
};

void TestKeepDates::storedValueAtStart_data() {
    QTest::addColumn<QString>("stored"); // empty: no value stored
    QTest::addColumn<bool>("on");
    QTest::newRow("first start") << QString() << true;
    QTest::newRow("left off") << "False" << false;
    QTest::newRow("left on") << "True" << true;
    QTest::newRow("stored as a number") << "0" << false;
    // A value of the wrong form counts as the first-start choice, and is no error.
    QTest::newRow("not a truth value") << "sometimes" << true;
}

void TestKeepDates::storedValueAtStart() {
    QFETCH(QString, stored);
    QFETCH(bool, on);

    WindowHarness h;
    if (!stored.isEmpty())
        h.preset(QStringLiteral("KeepDates"), stored);
    Form1& w = h.start();
    QCheckBox* keep = part<QCheckBox>(w, "KeepDates");
    QCOMPARE(keep->isChecked(), on);
    QCOMPARE(keepDatesForRun(w), on);
    QVERIFY(h.reports().isEmpty());
    // Restoring is no change of the user's: nothing is written for it.
    if (stored.isEmpty())
        QCOMPARE(h.onDisk(QStringLiteral("KeepDates")), std::nullopt);
}

void TestKeepDates::aClickIsRememberedAtOnce() {
    WindowHarness h;
    Form1& first = h.start();
    QCheckBox* keep = part<QCheckBox>(first, "KeepDates");
    QCOMPARE(keep->accessibleName(), QStringLiteral("Keep the files' dates"));
    QVERIFY(keep->toolTip().contains(QStringLiteral("modification time")));
    keep->click();
    QCOMPARE(h.onDisk(QStringLiteral("KeepDates")), std::optional(QStringLiteral("False")));
    QVERIFY(!keepDatesForRun(first));

    Form1& second = h.restart();
    QVERIFY(!part<QCheckBox>(second, "KeepDates")->isChecked());
    // Results beside their sources take their dates too: the box stays usable.
    part<QRadioButton>(second, "Option4")->click();
    QVERIFY(part<QCheckBox>(second, "KeepDates")->isEnabled());
    part<QCheckBox>(second, "KeepDates")->click();
    QCOMPARE(h.onDisk(QStringLiteral("KeepDates")), std::optional(QStringLiteral("True")));
    QVERIFY(keepDatesForRun(second));

    Form1& third = h.restart();
    QVERIFY(part<QCheckBox>(third, "KeepDates")->isChecked());
}

QTEST_MAIN(TestKeepDates)
#include "tst_keepdates.moc"
