// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/FixedLinesLabel.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

using namespace clipvane;

// A label of fixed lines: its height never follows its text, a text too long for it ends
// in an ellipsis on the last line, and the whole text stays what a screen reader reads.
class TestFixedLinesLabel : public QObject {
    Q_OBJECT
private slots:
    void keepsItsHeightAndCutsOnlyWhatDoesNotFit_data();
    void keepsItsHeightAndCutsOnlyWhatDoesNotFit();
};

void TestFixedLinesLabel::keepsItsHeightAndCutsOnlyWhatDoesNotFit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("one line") << "Makes .mp3 files" << false;
    QTest::newRow("a few lines") << QStringLiteral("word ").repeated(12).trimmed() << false;
    QTest::newRow("far too long") << QStringLiteral("word ").repeated(400).trimmed() << true;
    // A typed value without a single blank is broken anywhere rather than left out.
    QTest::newRow("no blanks") << QString(400, QLatin1Char('x')) << true;
}

void TestFixedLinesLabel::keepsItsHeightAndCutsOnlyWhatDoesNotFit() {
    QFETCH(QString, text);
    QFETCH(bool, cut);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new FixedLinesLabel(3, &window);
    layout->addWidget(label);
    layout->addStretch(1);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int height = label->height();
    const QSize asked = window.minimumSizeHint();
    QCOMPARE(height, label->fontMetrics().lineSpacing() * 3);

    label->setLineText(text);
    QCoreApplication::processEvents();
    QCOMPARE(label->height(), height);
    QCOMPARE(window.minimumSizeHint(), asked);
    QCOMPARE(label->isCut(), cut);
    const QStringList shown = label->shownLines();
    for (const QString& line : shown)
        QVERIFY2(label->fontMetrics().horizontalAdvance(line.trimmed()) <=
                     label->contentsRect().width(),
                 qPrintable(line));
    if (cut) {
        // Every line used, the last ending in an ellipsis.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.last().right(1), QString(QChar(0x2026)));
        QVERIFY(text.startsWith(shown.first()));
    } else {
        // All of it, on the lines it needs.
        QVERIFY(shown.size() <= 3);
        QCOMPARE(shown.join(QString()), text);
        QCOMPARE(shown.size() > 1, text.size() > 16);
    }
    QCOMPARE(label->toolTip(), cut ? text : QString());
    QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), text);

    // Wider, the same text may fit again.
    window.resize(3000, 200);
    QCoreApplication::processEvents();
    QCOMPARE(label->height(), height);
    if (text.size() < 1000 && label->fontMetrics().horizontalAdvance(text) < 3 * 2900)
        QVERIFY(!label->isCut());
}

QTEST_MAIN(TestFixedLinesLabel)
#include "tst_fixedlineslabel.moc"
