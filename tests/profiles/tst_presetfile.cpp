// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/PresetFile.h"

#include "engine/ConverterSettings.h"
#include "engine/MediaFacts.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetStore.h"
#include "profiles/ProfileTable.h"

#include "core/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace clipvane;

// Preset files as people keep and pass them on, and the folder the window keeps them in.
class TestPresetFile : public QObject {
    Q_OBJECT
private slots:
    void writtenFileReadsBackTheSame();
    void refusedWholeWithAReason_data();
    void refusedWholeWithAReason();
    void handEditedFileIsRead();
    // A preset made from one of today's profiles converts as that profile does, and
    // changed boxes change only what they say.
    void presetFromATodayProfile_data();
    void presetFromATodayProfile();
    void nameNeverLeavesTheFolder_data();
    void nameNeverLeavesTheFolder();
    void storeSavesListsLoadsAndRemoves();
};

namespace {

// A preset with most boxes filled, whose written form is the valid file that the refusal rows
// spoil in one place. Changing it, or the order in which format writes it, can shift the line
// numbers those rows expect.
ProfileFormValues camera() {
    ProfileFormValues values;
    values.Combo2 = QStringLiteral("h264");
    values.Combo3 = QStringLiteral("1200");
    values.Combo4 = QStringLiteral("aac");
    values.Combo5 = QStringLiteral("128");
    values.Combo6 = QStringLiteral("48000");
    values.Combo7 = QStringLiteral("25");
    values.Combo8 = QStringLiteral("640x480");
    values.Combo9 = QStringLiteral(".mp4");
    values.Check2 = true;
    values.Option1 = true;
    return values;
}

// A whole, valid file with one line replaced (or left out when the replacement is empty).
QByteArray fileWith(const QByteArray& key, const QByteArray& line) {
    QByteArray text = PresetFile::format(camera());
    // The text ends in a line end, so the last piece is empty and the join at the end puts that
    // line end back.
    QList<QByteArray> lines = text.split('\n');
    // Matching the key together with " =" at the start of a line keeps a longer key with the same
    // beginning from being replaced. The number of lines stays the same, so messages that name a
    // line still fit.
    for (QByteArray& each : lines)
        if (each.startsWith(key + " ="))
            each = line;
    return lines.join('\n');
}

} // namespace

void TestPresetFile::writtenFileReadsBackTheSame() {
    // Nearly everything is unset here, which checks that empty values are written and read back as
    // empty and not reported as missing.
    ProfileFormValues sparse;
    sparse.Combo9 = QStringLiteral(".avi");
    for (const ProfileFormValues& values : {camera(), sparse}) {
        const QByteArray text = PresetFile::format(values);
        QVERIFY(text.contains("version = 1\n"));
        const PresetFile::Read read = PresetFile::parse(text);
        QVERIFY2(read.values.has_value(), qPrintable(read.error));
        QCOMPARE(*read.values, values);
    }
    // Neither channel button: the file says so and it comes back as neither.
    ProfileFormValues source = camera();
    // camera() sets only Option1 of the two, so clearing it leaves neither.
    source.Option1 = false;
    QVERIFY(PresetFile::format(source).contains("channels = source\n"));
    QCOMPARE(PresetFile::parse(PresetFile::format(source)).values->Option2, false);
}

void TestPresetFile::presetFromATodayProfile_data() {
    QTest::addColumn<QString>("profile");
    for (const QString& profile : Catalogue::todayProfiles())
        QTest::newRow(qPrintable(profile)) << profile;
}

void TestPresetFile::presetFromATodayProfile() {
    QFETCH(QString, profile);
    const ProfileFormValues boxes = ProfileTable::boxesFor(profile, ProfileFormValues());
    QCOMPARE(boxes.BasedOn, profile);
    const QByteArray text = PresetFile::format(boxes);
    QVERIFY(text.contains("version = 2\n"));
    const PresetFile::Read read = PresetFile::parse(text);
    QVERIFY2(read.values.has_value(), qPrintable(read.error));
    QCOMPARE(*read.values, boxes);

    // The same arguments as the profile's own, for a source that needs fitting.
    MediaFacts source;
    source.hasVideo = true;
    source.videoStream = 0;
    source.width = 3840;
    source.height = 2160;
    source.pixelFormat = QStringLiteral("yuv422p10le");
    source.bitDepth = 10;
    source.frameRate = source.averageFrameRate = 120;
    const auto argumentsOf = [&](const QString& name, const ProfileFormValues& values) {
        ConverterSettings s;
        ProfileTable::apply(*ProfileTable::rowFor(name, values), s);
        s.SourceFile = QStringLiteral("/in/clip.mov");
        s.DestFile = QStringLiteral("/out/clip") + ProfileTable::rowFor(name, values)->extension;
        return BuildTranscoderArguments(s, true, &source,
                                        ProfileTable::targetNeedsFor(name, values));
    };
    QCOMPARE(argumentsOf(Catalogue::customFormat(), *read.values),
             argumentsOf(profile, ProfileFormValues()));

    // A sound bit rate of one's own: only that changes.
    ProfileFormValues own = *read.values;
    own.Combo5 = QStringLiteral("96");
    const QStringList changed = argumentsOf(Catalogue::customFormat(), own);
    QVERIFY(changed.contains(QStringLiteral("96k")));
    QCOMPARE(
        changed.size(),
        argumentsOf(profile, ProfileFormValues()).size() +
            (ProfileTable::rowFor(profile, {})->assigns(ProfileSetting::AudioBitrate) ? 0 : 2));
}

void TestPresetFile::refusedWholeWithAReason_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << QByteArray() << "no version key";
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "not plain text";
    QTest::newRow("not UTF-8") << QByteArray("version = 1\nvideo-codec = mp\xe9g\n")
                               << "not plain text";
    QTest::newRow("too large") << QByteArray(PresetFile::kMaxBytes + 1, '#') << "too large";
    QTest::newRow("newer version") << QByteArray("version = 3\nsharpen = 3\n")
                                   << "newer version of Clipvane (preset version 3";
    // A profile to start from came with version 2; a version-1 file names none.
    QTest::newRow("based-on in a version 1 file")
        << fileWith("channels", "channels = mono\nbased-on = MKV AV1 (smallest)")
        << "unknown key \"based-on\"";
    QTest::newRow("based-on an unknown profile")
        << fileWith("version", "version = 2\nbased-on = Something else")
        << "names no built-in profile";
    QTest::newRow("based-on a profile of the catalogue")
        << fileWith("version", "version = 2\nbased-on = QuickTime MOV")
        << "names no built-in profile";
    QTest::newRow("version not a number")
        << fileWith("version", "version = 1.5") << "version \"1.5\" is not a version";
    QTest::newRow("cut short") << PresetFile::format(camera()).split('\n').mid(0, 8).join('\n')
                               << "the key \"audio-codec\" is missing";
    QTest::newRow("line without =")
        << fileWith("frame-rate", "frame-rate 25") << "line 6 is not \"key = value\"";
    QTest::newRow("key twice") << PresetFile::format(camera()) + "frame-rate = 30\n"
                               << "the key \"frame-rate\" stands twice (line 15)";
    QTest::newRow("unknown key") << PresetFile::format(camera()) + "colour = red\n"
                                 << "unknown key \"colour\" on line 15";
    QTest::newRow("switch not yes or no") << fileWith("deinterlace", "deinterlace = 1")
                                          << "\"deinterlace\" must be \"yes\" or \"no\"";
    QTest::newRow("channels unknown")
        << fileWith("channels", "channels = 5.1") << "\"channels\" must be";
    // Values reach the transcoder split at blanks: a file must not add switches.
    QTest::newRow("value with a switch")
        << fileWith("video-bitrate", "video-bitrate = 360 -f image2 /tmp/x.png")
        << "the value of \"video-bitrate\" holds a blank";
    QTest::newRow("value that is a switch") << fileWith("frame-size", "frame-size = -y")
                                            << "the value of \"frame-size\" starts with \"-\"";
    QTest::newRow("value with a tab") << fileWith("audio-codec", "audio-codec = aac\tx")
                                      << "holds a blank or a control character";
    // The extension is appended to the result's name: it must not lead to another folder.
    QTest::newRow("extension with a path")
        << fileWith("extension", "extension = /../../x.avi") << "holds a folder separator";
    QTest::newRow("video codec not carried")
        << fileWith("video-codec", "video-codec = camtasia")
        << "the video codec \"camtasia\" cannot be written: Clipvane's FFmpeg has no encoder";
    QTest::newRow("audio codec in the video box")
        << fileWith("video-codec", "video-codec = mp2")
        << "the video codec \"mp2\" cannot be written: \"mp2\" is not a video codec";
    QTest::newRow("experimental encoder")
        << fileWith("audio-codec", "audio-codec = sonic") << "is experimental";
    QTest::newRow("extension without a format") << fileWith("extension", "extension = .cda")
                                                << "results ending in \".cda\" cannot be written";
}

void TestPresetFile::refusedWholeWithAReason() {
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    const PresetFile::Read read = PresetFile::parse(file);
    // A refused file yields no values at all, so a caller can't apply half a preset.
    QVERIFY(!read.values.has_value());
    // Only part of the message is compared, so the wording around the reason may change.
    QVERIFY2(read.error.contains(reason), qPrintable(read.error));
}

// The byte order mark must be dropped before the first line is looked at, or that line would not
// count as a comment. The version stands last on purpose: the parser has to gather all the keys
// before it judges the version.
void TestPresetFile::handEditedFileIsRead() {
    // Comments, blank lines, any order, blanks around "=", Windows line ends, empty values.
    const QByteArray file = "\xef\xbb\xbf# from a colleague\r\n"
                            "\r\n"
                            "channels=stereo\r\n"
                            "  extension =  .mkv  \r\n"
                            "video-codec = mpeg4\r\n"
                            "# the rest as the transcoder likes it\r\n"
                            "video-bitrate =\r\nframe-rate =\r\nframe-size =\r\n"
                            "audio-codec = mp3\r\naudio-bitrate = 192\r\nsample-rate = 44100\r\n"
                            "same-quality = yes\r\ndeinterlace = no\r\nversion = 1\r\n";
    const PresetFile::Read read = PresetFile::parse(file);
    QVERIFY2(read.values.has_value(), qPrintable(read.error));
    QCOMPARE(read.values->Combo9, QStringLiteral(".mkv"));
    QCOMPARE(read.values->Combo2, QStringLiteral("mpeg4"));
    // "video-bitrate =" is a key with an empty value, which is allowed; only a key that is absent
    // is an error.
    QCOMPARE(read.values->Combo3, QString());
    QCOMPARE(read.values->Combo5, QStringLiteral("192"));
    // Both switches and both channel buttons are checked, so a mix-up within either pair would
    // show.
    QVERIFY(read.values->Check1 && !read.values->Check2);
    QVERIFY(read.values->Option2 && !read.values->Option1);
}

void TestPresetFile::nameNeverLeavesTheFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "My camera" << true;
    // Path-like names are valid because they are encoded into a file name and not refused.
    QTest::newRow("parent folders") << "../../.bashrc" << true;
    QTest::newRow("a path") << "/etc/passwd" << true;
    QTest::newRow("dot") << "." << true;
    // The "%2F" here is part of the typed name. The percent sign must be encoded too, or reading
    // the name back would turn it into "/".
    QTest::newRow("percent signs") << "50% %2F size" << true;
    QTest::newRow("letters of any script")
        << QString::fromUtf8("Kamera \xe2\x80\x94 \xe9\x9b\xbb") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank around") << " camera" << false;
    QTest::newRow("line end") << "a\nb" << false;
    // A preset can't share a name with a built-in profile.
    QTest::newRow("a profile's name") << "Custom Format" << false;
    QTest::newRow("too long") << QString(PresetStore::kMaxNameLength + 1, QLatin1Char('a'))
                              << false;
}

void TestPresetFile::nameNeverLeavesTheFolder() {
    QFETCH(QString, name);
    QFETCH(bool, valid);

    // An empty problem text means that the name may be used.
    QCOMPARE(PresetStore::nameProblem(name).isEmpty(), valid);
    if (!valid)
        return;
    const QString file = PresetStore::fileNameFor(name);
    QVERIFY(!file.contains(QLatin1Char('/')));
    // A leading dot would hide the file and, for the names "." and "..", come close to the folder
    // entries.
    QVERIFY(!file.startsWith(QLatin1Char('.')));
    QVERIFY(file.endsWith(PresetStore::kSuffix));
    // The encoding must be reversible, because the list of presets is built from the file names
    // alone.
    QCOMPARE(PresetStore::nameOfFile(file), name);
    const PresetStore store(QStringLiteral("/home/u/.config/Quillmere/presets"));
    QCOMPARE(QFileInfo(store.pathFor(name)).absolutePath(), store.folder());
}

void TestPresetFile::storeSavesListsLoadsAndRemoves() {
    QTemporaryDir dir;
    // The folder doesn't exist yet: listing it gives an empty list, and the first save has to make
    // it.
    const PresetStore store(dir.filePath(QStringLiteral("not yet made")));
    QVERIFY(store.names().isEmpty());

    store.save(QStringLiteral("clip10"), camera());
    store.save(QStringLiteral("Clip2"), ProfileFormValues{});
    store.save(QStringLiteral("a/b"), camera());
    // Files that are no presets of ours are left out of the list.
    for (const char* stranger : {"notes.txt", "x%2.preset", "..preset"}) {
        // One lacks the suffix, one holds an incomplete percent code, and one starts with a dot,
        // which fileNameFor never produces.
        QFile file(store.folder() + QLatin1Char('/') + QLatin1String(stranger));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The order ignores case and compares numbers by value. By plain character codes "Clip2" would
    // come before "a/b", and without regard to value "clip10" would come before "Clip2".
    QCOMPARE(store.names(), (QStringList{"a/b", "Clip2", "clip10"}));
    QVERIFY(QFile::exists(store.folder() + QStringLiteral("/a%2Fb.preset")));
    QCOMPARE(store.load(QStringLiteral("a/b")).values, std::optional(camera()));

    // Saving again replaces it in one step.
    ProfileFormValues changed = camera();
    changed.Combo3 = QStringLiteral("2000");
    store.save(QStringLiteral("a/b"), changed);
    QCOMPARE(store.load(QStringLiteral("a/b")).values->Combo3, QStringLiteral("2000"));
    // Three presets and the three strangers make 6, so replacing a preset left no temporary file
    // behind. Hidden is needed to count "..preset".
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files | QDir::Hidden).size(), 6);

    store.remove(QStringLiteral("a/b"));
    QVERIFY(!store.contains(QStringLiteral("a/b")));
    // Loading a preset that is gone gives a result without values; it doesn't throw.
    QVERIFY(!store.load(QStringLiteral("a/b")).values.has_value());
    // save checks the name itself and throws, so a reserved name is stopped even if the caller
    // never asked nameProblem.
    QVERIFY_THROWS_EXCEPTION(Failure, store.save(QStringLiteral("Custom Format"), camera()));
}

QTEST_GUILESS_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
