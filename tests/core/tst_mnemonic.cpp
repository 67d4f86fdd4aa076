// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Mnemonic.h"

#include <QTest>

using namespace clipvane;

// Captions carry "&" before their Alt-key letter; the program compares and names them
// without it.
class TestMnemonic : public QObject {
    Q_OBJECT
private slots:
    void withoutMnemonic_data();
    void withoutMnemonic();
};

// Pairs of a marked caption and the text expected from it. The last rows cover a marker with no
// letter after it and an empty caption.
void TestMnemonic::withoutMnemonic_data() {
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("plain");

    QTest::newRow("first letter") << "&Start Converting"
                                  << "Start Converting";
    QTest::newRow("inside a word") << "Clea&r List"
                                   << "Clear List";
    QTest::newRow("no marker") << "Start Converting"
                               << "Start Converting";
    // The two kinds meet here: the pair gives one visible ampersand, while the single one before
    // Go disappears.
    QTest::newRow("doubled is a shown ampersand") << "Save && &Go"
                                                  << "Save & Go";
    QTest::newRow("marker at the end") << "Cancel&"
                                       << "Cancel";
    // Read from the left, the first two form a shown ampersand and the third is a marker with
    // nothing to mark, so one remains.
    QTest::newRow("only markers") << "&&&"
                                  << "&";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMnemonic::withoutMnemonic() {
    QFETCH(QString, marked);
    QFETCH(QString, plain);
    QCOMPARE(WithoutMnemonic(marked), plain);
}

// Only strings are handled, so no application object is needed.
QTEST_APPLESS_MAIN(TestMnemonic)
#include "tst_mnemonic.moc"
