// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/NaturalOrder.h"

#include <QStringList>
#include <QTest>

#include <algorithm>
#include <random>

using namespace clipvane;

class TestNaturalOrder : public QObject {
    Q_OBJECT
private slots:
    void pairs_data();
    void pairs();
    void sortsAListWhateverItsStart();
};

// In each row the name that must sort first stands first.
void TestNaturalOrder::pairs_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("numbers by value") << "clip2.avi"
                                      << "clip10.avi";
    // Thirty digits do not fit a 64-bit integer, so runs of digits have to be compared without
    // converting them to one.
    QTest::newRow("number longer than a word") << "clip9"
                                               << "clip123456789012345678901234567890";
    QTest::newRow("number in the middle") << "s2e9 intro"
                                          << "s2e10 intro";
    QTest::newRow("several numbers") << "1.2.9"
                                     << "1.10.1";
    QTest::newRow("case does not lead") << "apple"
                                        << "Banana";
    QTest::newRow("case does not lead, other way") << "Apple"
                                                   << "banana";
    // By code alone é (U+00E9) comes after f, which would put this pair the other way round.
    QTest::newRow("accent beside its letter") << "école"
                                              << "fable";
    QTest::newRow("upper-case accent beside its letter") << "Émile"
                                                         << "fable";
    QTest::newRow("shorter first") << "clip"
                                   << "clip2";
    QTest::newRow("end of name before more words") << "clip.avi"
                                                   << "clip2.avi";
    QTest::newRow("number before a letter") << "a1"
                                            << "ab";
    QTest::newRow("ties: upper case first by its code") << "Clip"
                                                        << "clip";
    // Both numbers are worth 1, so the tie falls to the first differing character: '0' comes
    // before '1'.
    QTest::newRow("ties: leading zero first by its code") << "a01"
                                                          << "a1";
    QTest::newRow("ties: plain letter before accented") << "e"
                                                        << "é";
    // 0 and 00 are equal in value, so the comparison goes on behind them, where the end of the
    // name comes before the a.
    QTest::newRow("zeros only") << "take0"
                                << "take00a";
    // The second name ends in an Arabic-Indic three. Read as a number it would come before 9; as a
    // character its code is higher.
    QTest::newRow("digits beyond the basic ones are characters") << "x9"
                                                                 << "x٣";
}

// Each pair in its order, and the other way round, and neither equal to the other.
void TestNaturalOrder::pairs() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Only the sign counts; the size of the result is not fixed.
    QVERIFY(NaturalCompare(first, second) < 0);
    QVERIFY(NaturalCompare(second, first) > 0);
    QCOMPARE(NaturalCompare(first, first), 0);
    QCOMPARE(NaturalCompare(second, second), 0);
}

// A total order: every shuffle of the same names sorts to one list.
void TestNaturalOrder::sortsAListWhateverItsStart() {
    // Equal numbers let the rest decide: clip1.avi, then clip01b, as '.' precedes b. Names alike
    // but for case or zeros fall back to codes: Clip2.avi, clip02.avi, clip2.avi.
    const QStringList expected = {"Clip",       "clip",      "clip.avi",   "clip1.avi",
                                  "clip01b",    "Clip2.avi", "clip02.avi", "clip2.avi",
                                  "clip10.avi", "clip100",   "École",      "ecole2",
                                  "part 1",     "part 1 b",  "Part2",      "part10"};
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        QStringList names = expected;
        std::shuffle(names.begin(), names.end(), random);
        // std::sort does not keep equal elements in their order, so the result is the same each
        // round only if no two different names compare equal.
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return NaturallyBefore(a, b); });
        QCOMPARE(names, expected);
    }
}

QTEST_MAIN(TestNaturalOrder)
#include "tst_naturalorder.moc"
