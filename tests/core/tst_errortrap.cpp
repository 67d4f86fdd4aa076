// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ErrorTrap.h"

#include <QTest>

#include <stdexcept>

using namespace clipvane;

namespace {

// A procedure without a trap of its own: a failure in it abandons the rest of it.
void CalledProcedure(QStringList& trace, bool fail) {
    trace << QStringLiteral("callee start");
    if (fail)
        throw Failure(QStringLiteral("Path not found"));
    trace << QStringLiteral("callee end");
}

} // namespace

// Covers a trap that runs pieces of code under line numbers, turns an exception into a report and
// lets the code after it go on. One test fixes the wording of a report, the other the path taken
// after failures.
class TestErrorTrap : public QObject {
    Q_OBJECT

private slots:
    void reportText();
    void handler_data();
    void handler();
};

void TestErrorTrap::reportText() {
    QCOMPARE(ErrorReportTitle(), QStringLiteral("Application Error"));
    const QString text =
        ErrorReportText(QStringLiteral("Type mismatch"),
                        QStringLiteral("in Clipvane2021/08/31.Form1.Form_Load "), 158);
    QCOMPARE(text, QStringLiteral("Type mismatch\r\nin Clipvane2021/08/31.Form1.Form_Load at "
                                  "line 158\r\rPlease email screenshot of this message to ") +
                       SupportAddress());
    QVERIFY(SupportAddress().contains(QLatin1Char('@')));
}

// One small handler: a step, a conditional, a loop and a call, run with a chosen set of
// failing places. Each row gives the trace of what ran and the lines reported.
void TestErrorTrap::handler_data() {
    QTest::addColumn<QStringList>("failAt");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<QList<int>>("reportedLines");

    // The trace of a run without failures. It holds "cond false" because the tested condition
    // returns false when it does not throw.
    const QStringList all{"100",    "cond false",   "loop 1",     "loop 2",
                          "loop 3", "callee start", "callee end", "108"};
    QTest::newRow("nothing fails") << QStringList{} << all << QList<int>{};
    QTest::newRow("failing step goes on")
        << QStringList{"100"} << QStringList{"cond false",   "loop 1",     "loop 2", "loop 3",
                                             "callee start", "callee end", "108"}
        << QList<int>{100};
    // A condition that throws counts as true, though it would have returned false.
    QTest::newRow("failing test takes the true branch")
        << QStringList{"test"} << QStringList{"100",    "cond true",    "loop 1",     "loop 2",
                                              "loop 3", "callee start", "callee end", "108"}
        << QList<int>{102};
    // The loop itself stands outside the step, so only pass 2 is lost and pass 3 still runs.
    QTest::newRow("failure in a loop skips one pass's statement")
        << QStringList{"loop 2"}
        << QStringList{"100", "cond false", "loop 1", "loop 3", "callee start", "callee end", "108"}
        << QList<int>{104};
    // "callee start" was recorded before the throw and stays. The line reported is 106, the step
    // that made the call.
    QTest::newRow("failure inside a callee abandons it, caller's line")
        << QStringList{"callee"}
        << QStringList{"100", "cond false", "loop 1", "loop 2", "loop 3", "callee start", "108"}
        << QList<int>{106};
    QTest::newRow("several failures, several reports")
        << QStringList{"100", "callee", "108"}
        << QStringList{"cond false", "loop 1", "loop 2", "loop 3", "callee start"}
        << QList<int>{100, 106, 108};
}

void TestErrorTrap::handler() {
    QFETCH(QStringList, failAt);
    QFETCH(QStringList, trace);
    QFETCH(QList<int>, reportedLines);

    QStringList ran;
    QList<int> lines;
    const QString location = QStringLiteral("in Clipvane2021/08/31.Form1.Test ");
    // A failed check in here returns only from this lambda; the test is marked as failed but the
    // steps go on.
    ErrorTrap trap(location, [&](const QString& title, const QString& text) {
        QCOMPARE(title, QStringLiteral("Application Error"));
        QVERIFY(text.contains(location + QStringLiteral("at line ")));
        lines
            << text.section(QStringLiteral("at line "), 1).section(QLatin1Char('\r'), 0, 0).toInt();
    });
    // The throw comes before the entry, so a failed step leaves no trace. It is a standard
    // exception, while the condition and the callee throw Failure, so the trap has to catch both
    // kinds.
    auto run = [&](const QString& name) {
        if (failAt.contains(name))
            throw std::runtime_error("Object required");
        ran << name;
    };

    trap.step(100, [&] { run(QStringLiteral("100")); });
    if (trap.test(102, [&] {
            if (failAt.contains(QStringLiteral("test")))
                throw Failure(QStringLiteral("Type mismatch"));
            return false;
        }))
        ran << QStringLiteral("cond true");
    else
        ran << QStringLiteral("cond false");
    for (int i = 1; i <= 3; ++i)
        trap.step(104, [&] { run(QStringLiteral("loop %1").arg(i)); });
    trap.step(106, [&] { CalledProcedure(ran, failAt.contains(QStringLiteral("callee"))); });
    trap.step(108, [&] { run(QStringLiteral("108")); });

    QCOMPARE(ran, trace);
    QCOMPARE(lines, reportedLines);
    // Each failure must be counted once, also when several happen in one run.
    QCOMPARE(trap.failureCount(), reportedLines.size());
}

QTEST_GUILESS_MAIN(TestErrorTrap)
#include "tst_errortrap.moc"
