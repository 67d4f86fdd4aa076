// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/RunSummary.h"
#include "core/Mnemonic.h"
#include "gui/WindowHarness.h"
#include "gui/areas/RunStatusLine.h"
#include "support/WindowPart.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

QString accessibleName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

} // namespace

// What a screen reader reads of the window: every button by its caption, and the run's
// status line by its current text.
class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void everyButtonIsNamedByItsCaption();
    void statusLineIsReadAsItsText();
};

void TestAccessibleNames::everyButtonIsNamedByItsCaption() {
    WindowHarness h;
    Form1& w = h.start();
    const QList<QAbstractButton*> buttons = w.findChildren<QAbstractButton*>();
    // The loop below would pass on an empty list, so a lower bound is checked first. It is a
    // minimum, not an exact count: further buttons do not break the test.
    QVERIFY(buttons.size() >= 15);
    for (QAbstractButton* button : buttons) {
        const QString caption = WithoutMnemonic(button->text());
        // An empty caption would equal an empty accessible name, so it is ruled out before the two
        // are compared.
        QVERIFY2(!caption.isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(accessibleName(button), caption);
    }
    QCOMPARE(accessibleName(part<RunStatusLine>(w, "RunStatusLine")->stopButton()),
             QStringLiteral("Stop"));
    // What "Stop" does is still told, as its description.
    QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(
        part<RunStatusLine>(w, "RunStatusLine")->stopButton());
    QCOMPARE(stop->text(QAccessible::Description), QStringLiteral("Stop the run"));
}

void TestAccessibleNames::statusLineIsReadAsItsText() {
    WindowHarness h;
    Form1& w = h.start();
    // The label is looked up once and asked again after each step, so its name has to follow the
    // text as it changes.
    auto* label =
        part<RunStatusLine>(w, "RunStatusLine")->findChild<QLabel*>(QStringLiteral("RunStatus"));
    QVERIFY(label != nullptr);

    part<RunStatusLine>(w, "RunStatusLine")->runStarted(3);
    part<RunStatusLine>(w, "RunStatusLine")
        ->fileStarted(1, 3, QStringLiteral("/home/u/Videos/holiday.avi"));
    const QString first = part<RunStatusLine>(w, "RunStatusLine")->text();
    // The text is checked by itself first; otherwise an empty text and an empty name would pass as
    // equal. Of the path, the file name has to appear.
    QVERIFY2(first.contains(QStringLiteral("1 of 3")) &&
                 first.contains(QStringLiteral("holiday.avi")),
             qPrintable(first));
    QCOMPARE(accessibleName(label), first);

    // Half of the duration is done. The text has to differ from the first one, or a name left over
    // from before would still match.
    TranscodeProgress progress;
    progress.positionUs = 5'000'000;
    progress.durationUs = 10'000'000;
    part<RunStatusLine>(w, "RunStatusLine")->fileProgressed(1, 3, progress);
    QVERIFY(part<RunStatusLine>(w, "RunStatusLine")->text() != first);
    QCOMPARE(accessibleName(label), part<RunStatusLine>(w, "RunStatusLine")->text());

    // The expected text comes from the summary itself, not from the status line, so this also
    // checks that runEnded shows that summary.
    RunSummary summary;
    summary.files = 3;
    summary.converted = 3;
    part<RunStatusLine>(w, "RunStatusLine")->runEnded(summary);
    QCOMPARE(accessibleName(label), summary.text());
}

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
