// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a source ahead of its turn: what a job gets is always the file as it is at its
// turn, whatever happened to the file after it was read ahead.
#include "batch/SourceReadAhead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cmath>

#include "support/TestClip.h"

using namespace clipvane;
using namespace clipvane::test;

class TestSourceReadAhead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theFileAtItsTurnCounts_data();
    void theFileAtItsTurnCounts();

private:
    QTemporaryDir m_dir;
    QString m_first;  // one second, 320x240
    QString m_second; // three seconds, 640x480
};

void TestSourceReadAhead::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_first = m_dir.filePath(QStringLiteral("first.mkv"));
    m_second = m_dir.filePath(QStringLiteral("second.mkv"));
    TestClip shape;
    shape.seconds = 1;
    shape.size = QStringLiteral("320x240");
    QVERIFY(MakeTestClip(m_first, shape));
    shape.seconds = 3;
    shape.size = QStringLiteral("640x480");
    QVERIFY(MakeTestClip(m_second, shape));
}

void TestSourceReadAhead::theFileAtItsTurnCounts_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("seconds"); // what the take must tell; 0: unreadable
    QTest::newRow("unchanged") << QString() << 1;
    QTest::newRow("replaced by a rename") << QStringLiteral("rename") << 3;
    QTest::newRow("rewritten in place") << QStringLiteral("rewrite") << 3;
    QTest::newRow("removed") << QStringLiteral("remove") << 0;
}

void TestSourceReadAhead::theFileAtItsTurnCounts() {
    QFETCH(QString, change);
    QFETCH(int, seconds);
    const QString source = m_dir.filePath(QStringLiteral("source.mkv"));
    QFile::remove(source);
    QVERIFY(QFile::copy(m_first, source));

    SourceReadAhead ahead;
    ahead.begin(source);
    // The read ahead has seen the first clip before anything changes.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    if (change == QStringLiteral("rename")) {
        const QString next = m_dir.filePath(QStringLiteral("next.mkv"));
        QFile::remove(next);
        QVERIFY(QFile::copy(m_second, next));
        QVERIFY(::rename(QFile::encodeName(next).constData(),
                         QFile::encodeName(source).constData()) == 0);
    } else if (change == QStringLiteral("rewrite")) {
        QFile from(m_second);
        QFile to(source);
        QVERIFY(from.open(QIODevice::ReadOnly));
        QVERIFY(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(to.write(from.readAll()) > 0);
    } else if (change == QStringLiteral("remove")) {
        QVERIFY(QFile::remove(source));
    }

    const MediaRead read = ahead.take(source);
    if (seconds == 0) {
        QVERIFY(!read.facts);
        QVERIFY(!read.reason.isEmpty());
        return;
    }
    QVERIFY2(read.facts, qPrintable(read.reason));
    QCOMPARE(std::lround(read.facts->durationSeconds), seconds);
    // What was taken is gone: the next take reads the file again, with the same answer.
    QCOMPARE(std::lround(ahead.take(source).facts->durationSeconds), seconds);
}

QTEST_GUILESS_MAIN(TestSourceReadAhead)
#include "tst_sourcereadahead.moc"
