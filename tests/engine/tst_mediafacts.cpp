// SPDX-License-Identifier: GPL-3.0-or-later
// The source reader against clips of every kind people convert, made by the carried FFmpeg,
// and against files it must refuse with a reason a person understands.
#include "engine/MediaFacts.h"

#include "support/SourceKinds.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace clipvane;
using namespace clipvane::test;

class TestMediaFacts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsWhatTheSourceHolds_data();
    void readsWhatTheSourceHolds();
    void refusesWhatIsNoMedia_data();
    void refusesWhatIsNoMedia();
    // When and where a clip was taken, its title and chapters; a time or place in any
    // other than its standard form is not taken.
    void readsWhenAndWhere_data();
    void readsWhenAndWhere();
    void readsFromMemoryAsFromTheFile();
    void refusesAPipeWithoutWaitingOnIt();

private:
    // Shared by all the tests, so file names must differ: the data-driven ones use the row's name,
    // the others a fixed one. The directory is removed with the object.
    QTemporaryDir m_dir;
};

void TestMediaFacts::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestMediaFacts::readsWhatTheSourceHolds_data() {
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<int>("chromaShiftH");
    QTest::addColumn<int>("sarNum");
    QTest::addColumn<int>("sarDen");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<MediaFacts::Transfer>("transfer");
    QTest::addColumn<bool>("variableFrameRate");
    QTest::addColumn<int>("defaultAudioChannels");
    QTest::addColumn<int>("defaultAudioStream");
    QTest::addColumn<int>("textSubtitles");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("sampleRate"); // of the default track

    using T = MediaFacts::Transfer;
    // The baseline for the other rows: 8 bits, square pixels, no rotation, steady rate. The
    // picture is stream 0, so the only sound track is stream 1.
    QTest::newRow("plain") << SourceKind::Plain << "yuv420p" << 8 << 1 << 1 << 1 << 0 << T::Sdr
                           << false << 2 << 1 << 0 << true << 48000;
    // This row and the next share their pixel format and depth, so only the transfer tells them
    // apart.
    QTest::newRow("hlg") << SourceKind::Hlg10 << "yuv420p10le" << 10 << 1 << 1 << 1 << 0 << T::Hlg
                         << false << 2 << 1 << 0 << false << 48000;
    QTest::newRow("pq") << SourceKind::Pq10 << "yuv420p10le" << 10 << 1 << 1 << 1 << 0 << T::Pq
                        << false << 2 << 1 << 0 << false << 48000;
    // The shift is the one for height: 4:2:2 keeps all the chroma lines and gives 0, where 4:2:0
    // halves them and gives 1. The width is halved in both.
    QTest::newRow("10-bit 4:2:2") << SourceKind::H264422 << "yuv422p10le" << 10 << 0 << 1 << 1 << 0
                                  << T::Sdr << false << 2 << 1 << 0 << false << 48000;
    // Pixels of 32:27 are about 1.19 times as wide as they are high, so the shape shown differs
    // from width by height. That alone makes the video not plain.
    QTest::newRow("anamorphic") << SourceKind::Anamorphic << "yuv420p" << 8 << 1 << 32 << 27 << 0
                                << T::Sdr << false << 2 << 1 << 0 << false << 48000;
    QTest::newRow("variable rate") << SourceKind::Vfr << "yuv420p" << 8 << 1 << 1 << 1 << 0
                                   << T::Sdr << true << 2 << 1 << 0 << false << 48000;
    QTest::newRow("stored portrait") << SourceKind::Portrait << "yuv420p" << 8 << 1 << 1 << 1 << 0
                                     << T::Sdr << false << 2 << 1 << 0 << true << 48000;
    // The counterpart of the portrait row: there the frames are stored upright and count as plain,
    // here they need a turn of 90 degrees and do not.
    QTest::newRow("turned by its matrix") << SourceKind::Rotated << "yuv420p" << 8 << 1 << 1 << 1
                                          << 90 << T::Sdr << false << 2 << 1 << 0 << false << 48000;
    // Sound and subtitles have no say in whether the video is plain, so this row and those after
    // it expect true.
    QTest::newRow("5.1") << SourceKind::Surround << "yuv420p" << 8 << 1 << 1 << 1 << 0 << T::Sdr
                         << false << 6 << 1 << 0 << true << 48000;
    // The second track is the default one although the first has more channels.
    QTest::newRow("two audio tracks") << SourceKind::TwoAudio << "yuv420p" << 8 << 1 << 1 << 1 << 0
                                      << T::Sdr << false << 2 << 2 << 0 << true << 48000;
    QTest::newRow("text subtitle") << SourceKind::Subtitled << "yuv420p" << 8 << 1 << 1 << 1 << 0
                                   << T::Sdr << false << 2 << 1 << 1 << true << 48000;
    QTest::newRow("96 kHz sound") << SourceKind::HighRate << "yuv420p" << 8 << 1 << 1 << 1 << 0
                                  << T::Sdr << false << 2 << 1 << 0 << true << 96000;
}

void TestMediaFacts::readsWhenAndWhere_data() {
    QTest::addColumn<QStringList>("tags"); // -metadata arguments; empty: the Tagged clip
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("ownKey");

    QTest::newRow("phone clip, maker's key") << QStringList() << QString::fromLatin1(kTaggedTime)
                                             << QString::fromLatin1(kTaggedPlace) << false;
    QTest::newRow("plain location key")
        << QStringList{"creation_time=2020-02-03T04:05:06Z", "location=-33.8688+151.2093/"}
        << "2020-02-03T04:05:06.000000Z"
        << "-33.8688+151.2093/" << true;
    QTest::newRow("words instead of a place")
        << QStringList{"location=somewhere nice", "title=x"} << ""
        << "" << false;
    QTest::newRow("a place with more after it")
        << QStringList{"location=+1.0+2.0/ -i /etc/passwd"} << ""
        << "" << false;
}

void TestMediaFacts::readsWhenAndWhere() {
    QFETCH(QStringList, tags);
    QFETCH(QString, time);
    QFETCH(QString, place);
    QFETCH(bool, ownKey);

    QString path;
    if (tags.isEmpty()) {
        path = m_dir.filePath(SourceFileName(SourceKind::Tagged, QStringLiteral("tagged")));
        QVERIFY(MakeSource(SourceKind::Tagged, path));
    } else {
        const QString plain = m_dir.filePath(QStringLiteral("untagged.mp4"));
        if (!QFile::exists(plain))
            QVERIFY(MakeSource(SourceKind::Plain, plain));
        path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".mov");
        QStringList args{"-nostdin", "-v", "error", "-y", "-i", plain, "-c", "copy"};
        for (const QString& tag : tags)
            args << "-metadata" << tag;
        QVERIFY(RunToEnd(QStringLiteral(CLIPVANE_FFMPEG), args << path));
    }
    const MediaRead read = ReadMediaFacts(path);
    QVERIFY2(read.facts, qPrintable(read.reason));
    QCOMPARE(read.facts->creationTime, time);
    QCOMPARE(read.facts->location, place);
    QCOMPARE(read.facts->locationIsOwnKey, ownKey);
    if (tags.isEmpty()) {
        QCOMPARE(read.facts->chapters, 2);
        QCOMPARE(read.facts->title, QStringLiteral("Our holiday"));
    }
}

void TestMediaFacts::readsWhatTheSourceHolds() {
    QFETCH(SourceKind, kind);
    QFETCH(QString, pixelFormat);
    QFETCH(int, bitDepth);
    QFETCH(int, chromaShiftH);
    QFETCH(int, sarNum);
    QFETCH(int, sarDen);
    QFETCH(int, rotation);
    QFETCH(MediaFacts::Transfer, transfer);
    QFETCH(bool, variableFrameRate);
    QFETCH(int, defaultAudioChannels);
    QFETCH(int, defaultAudioStream);
    QFETCH(int, textSubtitles);
    QFETCH(bool, plain);
    QFETCH(int, sampleRate);

    // The row's name becomes part of the file name, so it must be unique and fit for a path.
    const QString path =
        m_dir.filePath(SourceFileName(kind, QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(MakeSource(kind, path));
    const MediaRead read = ReadMediaFacts(path);
    // A refusal prints the reader's own reason, and the test stops here before the facts are used.
    QVERIFY2(read.facts, qPrintable(read.reason));
    // Refers into read, which must stay alive for the rest of the test.
    const MediaFacts& f = *read.facts;

    QVERIFY(f.hasVideo);
    QCOMPARE(f.videoStream, 0);
    QCOMPARE(f.pixelFormat, pixelFormat);
    QCOMPARE(f.bitDepth, bitDepth);
    QCOMPARE(f.chromaShiftH, chromaShiftH);
    QCOMPARE(f.sarNum, sarNum);
    QCOMPARE(f.sarDen, sarDen);
    QCOMPARE(f.rotation, rotation);
    QCOMPARE(f.transfer, transfer);
    QCOMPARE(f.variableFrameRate, variableFrameRate);
    QCOMPARE(f.defaultAudioStream, defaultAudioStream);
    // Checked before use because stream() gives something that can be null when no stream has that
    // index.
    QVERIFY(f.stream(defaultAudioStream));
    QCOMPARE(f.stream(defaultAudioStream)->channels, defaultAudioChannels);
    QCOMPARE(f.stream(defaultAudioStream)->sampleRate, sampleRate);
    // Counts only subtitles flagged as text, so a subtitle stream of another sort would not add to
    // the sum.
    qsizetype texts = 0;
    for (const MediaFacts::Stream& s : f.streamsOf(MediaFacts::StreamKind::Subtitle))
        texts += s.textSubtitle ? 1 : 0;
    QCOMPARE(texts, textSubtitles);
    QCOMPARE(f.isPlainVideo(), plain);
    // Compared with the shape expected on screen, so pixel shape and rotation must both have been
    // taken into account.
    QVERIFY(qAbs(f.displayAspect() - DisplayAspectOf(kind)) < 0.01);
    // Sound and picture come in whole frames and need not end together, so the length is allowed
    // to be 0.2 seconds off.
    QVERIFY(qAbs(f.durationSeconds - kSourceSeconds) < 0.2);
}

void TestMediaFacts::refusesWhatIsNoMedia_data() {
    QTest::addColumn<QByteArray>("content"); // "" with missing true: no file at all
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("reason");

    QTest::newRow("text") << QByteArray("Shopping list\nmilk\n") << false
                          << "not a video or sound file";
    QTest::newRow("empty") << QByteArray() << false << "not a video or sound file";
    // A readable subtitle file does have a stream, but neither picture nor sound, so it is refused
    // in the same words as plain text.
    QTest::newRow("subtitles alone") << QByteArray("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n")
                                     << false << "not a video or sound file";
    // The last part is the system's own message, so this row expects it in English.
    QTest::newRow("missing") << QByteArray() << true << "cannot be read: No such file or directory";
    // What a recording cut off before its index was written leaves: the start of an MP4.
    QTest::newRow("mp4 without its index")
        << QByteArray::fromHex("0000001c667479706973736f6d0000020069736f6d69736f326d703431"
                               "00000008667265650000100c6d64617400000000")
        << false << "damaged: no streams found";
}

void TestMediaFacts::refusesWhatIsNoMedia() {
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);
    QFETCH(QString, reason);

    // Named like a video, so the name alone cannot tell.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".mp4");
    if (!missing) {
        // The block closes the file before it is read. Otherwise the content could still sit in
        // the buffer and the reader would find an empty file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const MediaRead read = ReadMediaFacts(path);
    QVERIFY(!read.facts);
    QCOMPARE(read.reason, reason);
    // Bytes in memory have no file that could be missing. For the other rows both ways of reading
    // must give the same reason, word for word.
    if (!missing) {
        const MediaRead fromMemory = ReadMediaFactsFromBytes(content);
        QVERIFY(!fromMemory.facts);
        QCOMPARE(fromMemory.reason, reason);
    }
}

void TestMediaFacts::readsFromMemoryAsFromTheFile() {
    const QString path = m_dir.filePath(QStringLiteral("memory.mp4"));
    // Two sound tracks are used because the default one is not the first, so picking the first by
    // mistake would show.
    QVERIFY(MakeSource(SourceKind::TwoAudio, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const MediaRead fromFile = ReadMediaFacts(path);
    const MediaRead fromMemory = ReadMediaFactsFromBytes(file.readAll());
    // Both are checked together before either is dereferenced below.
    QVERIFY(fromFile.facts && fromMemory.facts);
    QCOMPARE(fromMemory.facts->streams.size(), fromFile.facts->streams.size());
    QCOMPARE(fromMemory.facts->defaultAudioStream, fromFile.facts->defaultAudioStream);
    QCOMPARE(fromMemory.facts->width, fromFile.facts->width);
}

// A pipe in the list would keep a reader waiting for a writer that never comes.
void TestMediaFacts::refusesAPipeWithoutWaitingOnIt() {
    const QString path = m_dir.filePath(QStringLiteral("pipe.mp4"));
    // encodeName() turns the path into the bytes the file system uses, as the C function needs.
    // Zero means the pipe was made; otherwise the test would only be looking at a missing file.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opening a pipe for reading normally blocks until someone opens it for writing. A reader that
    // did so would hang this test rather than fail it, so the pipe has to be told apart without
    // waiting.
    const MediaRead read = ReadMediaFacts(path);
    QVERIFY(!read.facts);
    QCOMPARE(read.reason, QStringLiteral("not a video or sound file"));
}

// Runs without a display, as reading media needs no window.
QTEST_GUILESS_MAIN(TestMediaFacts)
#include "tst_mediafacts.moc"
