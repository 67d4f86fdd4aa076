// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Avc.h"
#include "profiles/ConvertFLV.h"
#include "profiles/OutputFolder.h"
#include "profiles/OutputName.h"
#include "profiles/ProfileFormValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profiles/ProfileCases.h"
#include "support/FakeSource.h"

using namespace clipvane;
using namespace clipvane::test;

namespace {

const QString kProfile = QStringLiteral("AVI (MPEG4-XviD-Best Quality)");

// Who else owns what a test makes: an ordinary user's id, usable only by the administrator.
constexpr uid_t kSomeoneElse = 65534;

} // namespace

// Results kept in the folders' structure: where below the output folder a source goes, how
// its folders are made without being led elsewhere, and that naming rules hold inside them.
class TestKeptFolders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void keptFolder_data();
    void keptFolder();
    void prefixOnlyForTheChosenFolder_data();
    void prefixOnlyForTheChosenFolder();
    void foldersAreMadeAndReused();
    void linksOnTheWay_data();
    void linksOnTheWay();
    void namesHoldInsideEachFolder();

private:
    ConvertResult convert(const QString& source, const QString& base);

    std::unique_ptr<QTemporaryDir> m_work;
    ProfileFormValues m_values;
};

void TestKeptFolders::init() {
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QVERIFY(QDir(m_work->path()).mkpath("out"));
    m_values = firstStartValues();
    m_values.Option3 = true;
    m_values.Text2 = m_work->filePath("out");
    m_values.KeepFolders = true;
}

void TestKeptFolders::keptFolder_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("kept");

    QTest::newRow("directly in the folder") << "/v/clip.avi"
                                            << "/v"
                                            << "";
    QTest::newRow("one level") << "/v/a/clip.avi"
                               << "/v"
                               << "a";
    QTest::newRow("three levels") << "/v/a/b c/d/clip.avi"
                                  << "/v"
                                  << "a/b c/d";
    QTest::newRow("base with its separator") << "/v/a/clip.avi"
                                             << "/v/"
                                             << "a";
    QTest::newRow("doubled separators") << "/v//a//clip.avi"
                                        << "/v"
                                        << "a";
    QTest::newRow("added on its own") << "/v/a/clip.avi"
                                      << ""
                                      << "";
    QTest::newRow("not below the base") << "/w/a/clip.avi"
                                        << "/v"
                                        << "";
    QTest::newRow("a name that starts like the base") << "/video/a/clip.avi"
                                                      << "/v"
                                                      << "";
    QTest::newRow("the root as base") << "/a/b/clip.avi"
                                      << "/"
                                      << "a/b";
    QTest::newRow("a climb out is no place") << "/v/../etc/clip.avi"
                                             << "/v"
                                             << "";
    QTest::newRow("a dot is no place") << "/v/./clip.avi"
                                       << "/v"
                                       << "";
}

void TestKeptFolders::keptFolder() {
    QFETCH(QString, source);
    QFETCH(QString, base);
    QFETCH(QString, kept);
    QCOMPARE(OutputName::keptFolder(source, base), kept);
}

void TestKeptFolders::prefixOnlyForTheChosenFolder_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("kept") << true << false << "/out/a/b/";
    QTest::newRow("not kept") << false << false << "/out/";
    // Beside its source a result is in its own folder anyway.
    QTest::newRow("beside the source") << true << true << "/v/a/b//";
}

void TestKeptFolders::prefixOnlyForTheChosenFolder() {
    QFETCH(bool, keep);
    QFETCH(bool, beside);
    QFETCH(QString, prefix);
    ProfileFormValues values;
    values.Option3 = !beside;
    values.Option4 = beside;
    values.Text2 = QStringLiteral("/out");
    values.KeepFolders = keep;
    QCOMPARE(
        OutputName::folderPrefix(QStringLiteral("/v/a/b/clip.avi"), values, QStringLiteral("/v")),
        prefix);
}

void TestKeptFolders::foldersAreMadeAndReused() {
    const QString out = m_work->filePath("out");
    QString error;
    {
        const auto folder = OutputFolder::open(out, QStringLiteral("a/b c/d"), &error);
        QVERIFY2(folder, qPrintable(error));
        QVERIFY(QFileInfo(out + "/a/b c/d").isDir());
        // The descriptor is the folder made.
        struct stat held = {};
        struct stat made = {};
        QCOMPARE(fstat(folder->descriptor(), &held), 0);
        QCOMPARE(stat(QFile::encodeName(out + "/a/b c/d").constData(), &made), 0);
        QCOMPARE(held.st_ino, made.st_ino);
    }
    QVERIFY2(OutputFolder::open(out, QStringLiteral("a/b c"), &error), qPrintable(error));

    // A file where a folder should be ends it, with the place named.
    QFile blocker(out + "/a/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!OutputFolder::open(out, QStringLiteral("a/file/x"), &error));
    QVERIFY2(error.contains(out + "/a/file"), qPrintable(error));
    QVERIFY(!OutputFolder::open(out, QStringLiteral("a/../../escape"), &error));
    QVERIFY(!QFileInfo::exists(m_work->filePath("escape")));
}

void TestKeptFolders::linksOnTheWay_data() {
    QTest::addColumn<bool>("linkIsOthers");
    QTest::addColumn<bool>("holderIsOthers");
    QTest::addColumn<bool>("followed");
    QTest::newRow("own link in own folder") << false << false << true;
    QTest::newRow("someone else's link") << true << false << false;
    QTest::newRow("own link in someone else's folder") << false << true << false;
}

// A link in the output folder leads the results elsewhere only when nobody but the user
// can have put it there.
void TestKeptFolders::linksOnTheWay() {
    QFETCH(bool, linkIsOthers);
    QFETCH(bool, holderIsOthers);
    QFETCH(bool, followed);
    if ((linkIsOthers || holderIsOthers) && geteuid() != 0)
        QSKIP("giving a file to another user needs the administrator's rights");

    const QString shared = m_work->filePath("out/shared");
    const QString elsewhere = m_work->filePath("elsewhere");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(QDir().mkpath(elsewhere));
    const QByteArray link = QFile::encodeName(shared + "/day");
    QCOMPARE(symlink(QFile::encodeName(elsewhere).constData(), link.constData()), 0);
    if (linkIsOthers)
        QCOMPARE(lchown(link.constData(), kSomeoneElse, kSomeoneElse), 0);
    if (holderIsOthers) {
        QCOMPARE(chown(QFile::encodeName(shared).constData(), kSomeoneElse, kSomeoneElse), 0);
        QCOMPARE(chmod(QFile::encodeName(shared).constData(), 01777), 0);
    }

    QString error;
    const auto folder = OutputFolder::open(m_work->filePath("out"), "shared/day/cam", &error);
    QCOMPARE(bool(folder), followed);
    QCOMPARE(QFileInfo::exists(elsewhere + "/cam"), followed);
    if (!followed)
        QVERIFY2(error.contains(QStringLiteral("symbolic link")), qPrintable(error));

    // Through the run: the file is not converted, and nothing lands behind the link.
    const QString source = m_work->filePath("tree/shared/day/cam/clip.flv");
    QVERIFY(WriteFakeSource(source));
    const ConvertResult result = convert(source, m_work->filePath("tree"));
    if (!followed) {
        QCOMPARE(result.kind, ConvertResult::Kind::Unwritable);
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
}

ConvertResult TestKeptFolders::convert(const QString& source, const QString& base) {
    // No transcoder: the conversion is refused after the name is reserved, which is all
    // the naming needs; what a refusal leaves is removed again.
    Avc avc(nullptr, nullptr);
    avc.setTranscoderPath(m_work->filePath("no-transcoder"));
    return ConvertFLV(source, kProfile, m_values, avc, ConvertFLVMessages{}, nullptr, base);
}

// Free names, the source that is never written over and the existing result that a rerun
// skips are all found in the source's own folder below the output folder.
void TestKeptFolders::namesHoldInsideEachFolder() {
    const QString tree = m_work->filePath("tree");
    const QString first = tree + "/2019/intro.flv";
    const QString second = tree + "/2020/intro.flv";
    QVERIFY(WriteFakeSource(first));
    QVERIFY(WriteFakeSource(second));
    const QString out = m_work->filePath("out");

    // Two sources of one name in two folders: each its own plain name.
    QCOMPARE(convert(first, tree).destination, out + "/2019/intro.avi");
    QCOMPARE(convert(second, tree).destination, out + "/2020/intro.avi");
    // A name taken in that folder is numbered there, whatever the other folders hold.
    QVERIFY(QDir(out).mkpath("2019"));
    QFile taken(out + "/2019/intro.avi");
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("an earlier result");
    taken.close();
    QCOMPARE(convert(first, tree).destination, out + "/2019/intro0.avi");
    QCOMPARE(convert(second, tree).destination, out + "/2020/intro.avi");

    // The existing result a rerun skips is the one in the source's folder.
    QCOMPARE(ExistingResult(first, kProfile, m_values, tree).value_or(QString()),
             out + "/2019/intro.avi");
    QVERIFY(!ExistingResult(second, kProfile, m_values, tree));

    // The output folder is the tree itself: a source of the result's own name is never
    // the result.
    m_values.Text2 = tree;
    const QString avi = tree + "/2021/clip.avi";
    QVERIFY(WriteFakeSource(avi));
    QCOMPARE(convert(avi, tree).destination, tree + "/2021/clip0.avi");
    QVERIFY(!ExistingResult(avi, kProfile, m_values, tree));
}

QTEST_GUILESS_MAIN(TestKeptFolders)
#include "tst_keptfolders.moc"
