// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ConverterSettings.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"

#include "ProfileCases.h"

#include <QTest>

using namespace clipvane;
using namespace clipvane::test;

// Checks how a profile name and the form's values become converter settings, without running a
// transcoder. ProfileTable::rowFor() looks up the name and gives a row, or nothing for an unknown
// name; ProfileTable::apply() then writes what the row assigns into a ConverterSettings. Expected
// settings are written as switch strings and parsed by settingsFromSwitches(), so whole objects
// are compared. The last test applies two rows in turn to the same settings to show what survives.
class TestProfileTable : public QObject {
    Q_OBJECT

private slots:
    void everyProfileHasARow();
    void customFormat_data();
    void customFormat();
    void unknownProfiles_data();
    void unknownProfiles();
    void unassignedSettingsAreKept();
};

void TestProfileTable::everyProfileHasARow() {
    for (const QString& profile : Catalogue::profiles())
        QVERIFY2(ProfileTable::rowFor(profile, firstStartValues()), qPrintable(profile));
}

void TestProfileTable::customFormat_data() {
    QTest::addColumn<ProfileFormValues>("values");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("switches");

    ProfileFormValues v = firstStartValues();
    // The first-start values have stereo chosen; with Option2 cleared and Option1 not set, "-ac"
    // is missing altogether.
    v.Option2 = false;
    QTest::newRow("neither mono nor stereo")
        << v << ".avi"
        << "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -acodec mp2 -ab 128 -ar 44100";

    // Each case starts again from the first-start values, so no change leaks in from the case
    // before.
    v = firstStartValues();
    v.Option1 = true;
    v.Option2 = false;
    QTest::newRow("mono") << v << ".avi"
                          << "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -acodec mp2 -ab 128 -ar "
                             "44100 -ac 1";

    v = firstStartValues();
    // Check1 stands for "-sameq" and Check2 for "-deinterlace", as the next case shows by setting
    // Check2 alone.
    v.Check1 = true;
    v.Check2 = true;
    QTest::newRow("both checks") << v << ".avi"
                                 << "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -deinterlace -sameq "
                                    "-acodec mp2 -ab 128 -ar 44100 -ac 2";

    v = firstStartValues();
    v.Check2 = true;
    QTest::newRow("deinterlace only") << v << ".avi"
                                      << "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -deinterlace "
                                         "-acodec mp2 -ab 128 -ar 44100 -ac 2";

    v = firstStartValues();
    v.Combo9.clear();
    QTest::newRow("empty extension")
        << v << ""
        << "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -acodec mp2 -ab 128 -ar 44100 -ac 2";

    v = firstStartValues();
    // The extension is passed on as typed: no dot is added.
    v.Combo9 = QStringLiteral("avi");
    QTest::newRow("extension without dot")
        << v << "avi"
        << "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -acodec mp2 -ab 128 -ar 44100 -ac 2";

    v = firstStartValues();
    v.Combo9 = QStringLiteral(".gif");
    v.Combo2 = QStringLiteral("gif");
    QTest::newRow("gif extension")
        << v << ".gif"
        << "-b 360 -r 29.97 -s 320x240 -vcodec gif -acodec mp2 -ab 128 -ar 44100 -ac 2";

    v = firstStartValues();
    // Combo3 feeds "-b", Combo6 "-ar" and Combo8 "-s".
    v.Combo3 = QStringLiteral("900");
    v.Combo6 = QStringLiteral("32000");
    v.Combo8 = QStringLiteral("1280x720");
    QTest::newRow("typed values verbatim")
        << v << ".avi"
        << "-b 900 -r 29.97 -s 1280x720 -vcodec mpeg4 -acodec mp2 -ab 128 -ar 32000 -ac 2";

    // Empty boxes still give a row, one with no extension that leaves the settings at their
    // defaults.
    QTest::newRow("all boxes empty") << ProfileFormValues() << ""
                                     << "";
}

void TestProfileTable::customFormat() {
    QFETCH(ProfileFormValues, values);
    QFETCH(QString, extension);
    QFETCH(QString, switches);

    const std::optional<ProfileRow> row = ProfileTable::rowFor(Catalogue::customFormat(), values);
    QVERIFY(row);
    QCOMPARE(row->extension, extension);
    ConverterSettings settings;
    ProfileTable::apply(*row, settings);
    // Comparing the whole object also catches a setting that the row assigns but the switches do
    // not name.
    QCOMPARE(settings, settingsFromSwitches(switches));
    // Custom Format never forces a container: the extension chooses it.
    QVERIFY(!row->assigns(ProfileSetting::ForceFormat));
}

void TestProfileTable::unknownProfiles_data() {
    QTest::addColumn<QString>("profile");
    // Names match exactly: each case below differs from a real profile only in letter case, a
    // blank or a missing ending, apart from the empty one.
    QTest::newRow("empty") << QString();
    QTest::newRow("other case") << "custom format";
    QTest::newRow("trailing blank") << "Zune WMV ";
    QTest::newRow("blank after WMV") << "WMV (WindowsMedia-Compatible)";
    QTest::newRow("lower-case pod") << "iPod Nano (MP3)";
    QTest::newRow("gif without suffix") << "Animated GIF (64x48)";
}

void TestProfileTable::unknownProfiles() {
    QFETCH(QString, profile);
    // The form values are valid ones, so the name alone causes the refusal.
    QVERIFY(!ProfileTable::rowFor(profile, firstStartValues()));
}

void TestProfileTable::unassignedSettingsAreKept() {
    // A converter that refused to start keeps its settings; the next profile overwrites
    // only what its own row assigns.
    ConverterSettings held = settingsFromSwitches(
        "-b 400 -r 29.97 -s 368x208 -vcodec h264 -bufsize 128 -g 250 -qscale 25 -maxrate 1500 "
        "-sameq -acodec aac -ab 128 -ar 48000 -ac 2");
    // The iPOD Nano row assigns the audio codec and nothing else, so even "-ab 128" and the video
    // settings stay.
    ConverterSettings expected = held;
    expected.AudioCodec = QStringLiteral("mp3");
    // Dereferenced unchecked, which relies on the catalogue name having a row.
    ProfileTable::apply(*ProfileTable::rowFor(QStringLiteral("iPOD Nano (MP3)"), {}), held);
    QCOMPARE(held, expected);

    // Custom Format with SameQuality clear does not switch it off.
    ProfileTable::apply(*ProfileTable::rowFor(Catalogue::customFormat(), firstStartValues()), held);
    // Held from "-sameq" above; the first-start form has Check1 clear, and a clear box assigns
    // nothing.
    QVERIFY(held.SameQuality);
    // Custom Format has no value for "-g", so 250 stays, while the codec changes from mp3 to the
    // form's mp2.
    QCOMPARE(held.GroupOfPictureSize, QStringLiteral("250"));
    QCOMPARE(held.AudioCodec, QStringLiteral("mp2"));
}

QTEST_GUILESS_MAIN(TestProfileTable)
#include "tst_profiletable.moc"
