// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOver.h"
#include "core/LocalName.h"

#include <QTest>
#include <QtEndian>

using namespace clipvane;

namespace {

// A message with the given body behind a length field that states size.
QByteArray framed(const QByteArray& body, quint32 size) {
    // The field may start uninitialized because qToBigEndian overwrites all four bytes, most
    // significant first: a size of 999 becomes 00 00 03 E7.
    QByteArray field(4, Qt::Uninitialized);
    qToBigEndian(size, field.data());
    return field + body;
}
QByteArray framed(const QByteArray& body) {
    return framed(body, quint32(body.size()));
}

} // namespace

class TestHandOver : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void malformed_data();
    void malformed();
    void sizeOfPartialMessage();
};

void TestHandOver::roundTrip_data() {
    QTest::addColumn<QStringList>("paths");
    // An empty list must come back as an empty list, which is distinct from the no-value answer a
    // malformed message gets.
    QTest::newRow("none, only raises the window") << QStringList{};
    QTest::newRow("order kept, duplicates kept")
        << QStringList{"/b/2.mp4", "/a/1.avi", "/b/2.mp4", "/folder/"};
    QTest::newRow("names any file system allows") << QStringList{
        "/v/line\nbreak.mp4", "/v/tab\t and  blanks .avi", "/v/Übersicht 日本.mkv",
        "/v/-x.avi",          "/v/\"quoted\" 'name'.mov",  "/v/\xF0\x9F\x8E\xAC.webm"};
    // FF occurs nowhere in UTF-8, C3 opens a two-byte sequence that the name's end cuts off, and
    // E9 is a Latin-1 letter.
    QTest::newRow("names that are not UTF-8")
        << QStringList{LocalNameFromBytes("/a\xFF.mp4"), LocalNameFromBytes("/a\xC3"),
                       LocalNameFromBytes("/caf\xE9/\xE9t\xE9.avi")};
}

void TestHandOver::roundTrip() {
    QFETCH(QStringList, paths);
    const QByteArray message = EncodeHandOver(paths);
    // Each path travels as its name's own bytes.
    for (const QString& path : paths)
        QVERIFY(message.contains(LocalNameBytes(path) + '\0'));
    // The size counts the four bytes of the length field as well as the body.
    QCOMPARE(HandOverSize(message), std::optional<qint64>(message.size()));
    QCOMPARE(DecodeHandOver(message), std::optional<QStringList>(paths));
}

void TestHandOver::malformed_data() {
    QTest::addColumn<QByteArray>("message");
    const QByteArray good = EncodeHandOver({QStringLiteral("/a.mp4")});
    const QByteArray line = QByteArrayLiteral("clipvane-open 1\n");

    QTest::newRow("empty") << QByteArray();
    // Three bytes cannot hold the four-byte field.
    QTest::newRow("length field cut") << good.left(3);
    // The field stays as encoded, so it now promises one byte more than there is.
    QTest::newRow("body cut") << good.chopped(1);
    QTest::newRow("trailing byte") << good + 'x';
    QTest::newRow("length larger than sent") << framed(line + "/a.mp4\0", 999);
    // The field agrees with the body here, so it is the size that must be refused: the first
    // line's 16 bytes put it over the limit.
    QTest::newRow("length over the limit")
        << framed(line + QByteArray(kHandOverLimit, 'a'), quint32(line.size() + kHandOverLimit));
    QTest::newRow("another first line") << framed(QByteArrayLiteral("clipvane-open 2\n/a\0"));
    QTest::newRow("no first line") << framed(QByteArrayLiteral("/a.mp4\0"));
    QTest::newRow("path without its NUL") << framed(line + "/a.mp4");
    // The explicit count keeps both NULs: the first ends "/a", the second ends a path of no
    // characters.
    QTest::newRow("empty path") << framed(line + QByteArray("/a\0\0", 4));
    QTest::newRow("relative path") << framed(line + QByteArray("a.mp4\0", 6));
    QTest::newRow("resource name, not a path")
        << framed(line + QByteArray(":/transcoder/ffmpeg\0", 20));
}

void TestHandOver::malformed() {
    QFETCH(QByteArray, message);
    // One bad path spoils the whole message; no shortened list comes back.
    QCOMPARE(DecodeHandOver(message), std::nullopt);
}

void TestHandOver::sizeOfPartialMessage() {
    const QByteArray message = EncodeHandOver({QStringLiteral("/a.mp4")});
    QCOMPARE(HandOverSize(message.left(3)), std::nullopt);
    // Four bytes are the bare length field, enough to tell the full size before any of the body
    // has arrived.
    for (int received : {4, 10, int(message.size())})
        QCOMPARE(HandOverSize(message.left(received)), std::optional<qint64>(message.size()));
}

QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_handover.moc"
