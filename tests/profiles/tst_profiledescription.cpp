// SPDX-License-Identifier: GPL-3.0-or-later
// What each profile says it makes, checked against what the carried FFmpeg writes for it:
// the codec it really uses (the old names turned into today's encoders, the container's
// default where the profile names none), and what the same-quality switch overrides.
#include "profiles/Catalogue.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileDescription.h"
#include "profiles/TodayProfiles.h"

#include <QTest>

using namespace clipvane;
using namespace clipvane::test;

namespace {

// Custom boxes with nothing in them but the extension: every value is left to the
// source, the encoder or the container.
ProfileFormValues emptyBoxes(const QString& extension) {
    ProfileFormValues values;
    values.Combo9 = extension;
    return values;
}

ProfileFormValues customWith(void (*change)(ProfileFormValues&)) {
    ProfileFormValues values = firstStartValues();
    change(values);
    return values;
}

} // namespace

class TestProfileDescription : public QObject {
    Q_OBJECT
private slots:
    void namedProfiles_data();
    void namedProfiles();
    void customFormatFollowsTheBoxes_data();
    void customFormatFollowsTheBoxes();
    void todayProfilesSayTheirOwnText();
    void unknownProfileSaysNothing();
    void everyProfileSaysWhatItMakes();
};

void TestProfileDescription::namedProfiles_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("text");
    // The same-quality switch's fixed quantiser overrides the bit rate of FFmpeg's own
    // encoders and XviD; AVI's sound is FFmpeg's default for it, MP3.
    QTest::newRow("xvid compatible")
        << "AVI (MPEG4-XviD-Compatible)"
        << "Makes .avi files: MPEG-4 (XviD) video 320x240 at up to 29.97 a second, best "
           "quality; MP3 "
           "sound 48 kb/s, 22.05 kHz stereo";
    QTest::newRow("divx best quality")
        << "AVI (MPEG4-DivX-Best Quality)"
        << "Makes .avi files: MPEG-4 video 320x240 at up to 29.97 a second, best "
           "quality; MP3 sound, "
           "the source's sample rate, stereo";
    QTest::newRow("gif fixed size") << "Animated GIF (160x120) GIF"
                                    << "Makes .gif files: 160x120 pictures, 2 a second, "
                                       "looping; no sound";
    QTest::newRow("gif same as input") << "Animated GIF (Same as Input) GIF"
                                       << "Makes .gif files: the source's pictures at its size, "
                                          "2 a second, looping; no sound";
    // Written as MP4 (an MPEG program stream cannot hold AAC), at the source's rate up to
    // the 30 a second the players show.
    QTest::newRow("ipod video")
        << "iPOD Video (320x240) MPEG4"
        << "Makes .mp4 files: MPEG-4 video 320x240 at the source's frame rate up to 30 a second, "
           "512 kb/s; AAC sound 64 kb/s, 44.1 kHz stereo";
    QTest::newRow("ipod nano") << "iPOD Nano (MP3)"
                               << "Makes .mp3 files: MP3 sound, the source's sample rate and "
                                  "channels up to stereo";
    QTest::newRow("mpeg max compatible")
        << "MPEG (Max Compatible)"
        << "Makes .mpg files: MPEG-1 video at the source's size, up to 29.97 a second, "
           "best quality; "
           "MP2 sound, 44.1 kHz stereo";
    QTest::newRow("wmv best quality")
        << "WMV(WindowsMedia-Best Quality)"
        << "Makes .wmv files: Windows Media 8 video at the source's size and frame rate, best "
           "quality; Windows Media Audio 2 sound, the source's sample rate, stereo";
    QTest::newRow("realmedia")
        << "RM (RealONE/RealPlayer)"
        << "Makes .rm files: RealVideo 2 video at the source's size up to full HD's pixels and "
           "frame rate, best quality; AC-3 sound, 44.1 kHz stereo";
    // No codec named: MOV's default, x264, which keeps to its bit rate whatever the
    // same-quality switch says.
    QTest::newRow("quicktime") << "QuickTime MOV"
                               << "Makes .mov files: H.264 video 320x240 at up to 29.97 "
                                  "a second, 360 "
                                  "kb/s; AAC sound 48 kb/s, 44.1 kHz stereo";
    QTest::newRow("flv") << "FLV (Flash Live Video)"
                         << "Makes .flv files: Flash video (Sorenson H.263) 352x288 at up to 25 a "
                            "second, 360 kb/s; MP3 sound 64 kb/s, 22.05 kHz mono";
    QTest::newRow("psp avc") << "Sony PSP (PSP AVC)"
                             << "Makes .avi files: H.264 video 368x208 at up to 29.97 a "
                                "second, 400 "
                                "kb/s; AAC sound 128 kb/s, 48 kHz stereo";
    QTest::newRow("zune wmv") << "Zune WMV"
                              << "Makes .wmv files: Windows Media 8 video 320x240 at up to 29.97 a "
                                 "second, 1500 kb/s; MP3 sound 128 kb/s, 48 kHz stereo";
    // AMR narrowband has no 48 kb/s: the encoder takes its highest mode, 12.2.
    QTest::newRow("3gp") << "3GP (for Mobile)"
                         << "Makes .3gp files: H.263 video 176x144 at up to 11 a second, 120 kb/s; "
                            "AMR-NB sound 12.2 kb/s, 8 kHz mono";
    QTest::newRow("3g2") << "3G2 (for Mobile)"
                         << "Makes .3g2 files: MPEG-4 video 176x144 at up to 11 a "
                            "second, 120 kb/s; "
                            "AMR-NB sound 12.2 kb/s, 8 kHz mono";
    // PCM's rate follows from its samples; the row's 128 kb/s changes nothing.
    QTest::newRow("wave") << "WAVE Sound (WAV)"
                          << "Makes .wav files: PCM sound 16-bit, 41 kHz stereo";
    QTest::newRow("mp3") << "MP3 Sound (MP3)"
                         << "Makes .mp3 files: MP3 sound 128 kb/s, 44.1 kHz stereo";
}

void TestProfileDescription::namedProfiles() {
    QFETCH(QString, profile);
    QFETCH(QString, text);
    QCOMPARE(ProfileDescription::of(profile, firstStartValues()), text);
}

void TestProfileDescription::customFormatFollowsTheBoxes_data() {
    QTest::addColumn<ProfileFormValues>("values");
    QTest::addColumn<QString>("text");
    QTest::newRow("first start") << firstStartValues()
                                 << "Makes .avi files: MPEG-4 video 320x240 at 29.97 a second, "
                                    "360 kb/s; MP2 sound 128 kb/s, 44.1 kHz stereo";
    QTest::newRow("mono, same quality")
        << customWith([](ProfileFormValues& v) {
               v.Option1 = true;
               v.Option2 = false;
               v.Check1 = true;
           })
        << "Makes .avi files: MPEG-4 video 320x240 at 29.97 a second, best quality; MP2 sound 128 "
           "kb/s, 44.1 kHz mono";
    QTest::newRow("x264 keeps its rate")
        << customWith([](ProfileFormValues& v) {
               v.Combo2 = QStringLiteral("h264");
               v.Combo9 = QStringLiteral(".mp4");
               v.Combo4 = QStringLiteral("aac");
               v.Check1 = true;
           })
        << "Makes .mp4 files: H.264 video 320x240 at 29.97 a second, 360 kb/s; AAC sound 128 "
           "kb/s, 44.1 kHz stereo";
    QTest::newRow("h263 into flv")
        << customWith([](ProfileFormValues& v) {
               v.Combo2 = QStringLiteral("h263");
               v.Combo9 = QStringLiteral(".flv");
               v.Combo4 = QStringLiteral("mp3");
           })
        << "Makes .flv files: Flash video (Sorenson H.263) 320x240 at 29.97 a second, 360 kb/s; "
           "MP3 sound 128 kb/s, 44.1 kHz stereo";
    QTest::newRow("empty boxes, avi")
        << emptyBoxes(QStringLiteral(".avi"))
        << "Makes .avi files: MPEG-4 video at the source's size and frame rate; MP3 sound, the "
           "source's sample rate and channels up to stereo";
    QTest::newRow("empty boxes, wmv")
        << emptyBoxes(QStringLiteral(".wmv"))
        << "Makes .wmv files: Microsoft MPEG-4 v3 video at the source's size and frame rate; "
           "Windows Media Audio 2 sound, the source's sample rate and channels up to stereo";
    QTest::newRow("empty boxes, mov")
        << emptyBoxes(QStringLiteral(".mov"))
        << "Makes .mov files: H.264 video at the source's size and frame rate; AAC sound, the "
           "source's sample rate and channels up to stereo";
    QTest::newRow("empty boxes, rm")
        << emptyBoxes(QStringLiteral(".rm"))
        << "Makes .rm files: RealVideo 1 video at the source's size up to full HD's pixels and "
           "frame rate; AC-3 sound, the source's sample rate and channels up to stereo";
    QTest::newRow("sound format drops the video codec") << customWith([](ProfileFormValues& v) {
        v.Combo9 = QStringLiteral(".mp3");
        v.Combo4 = QStringLiteral("mp3");
        v.Combo6 = QStringLiteral("22050");
    }) << "Makes .mp3 files: MP3 sound 128 kb/s, 22.05 kHz stereo";
    QTest::newRow("copy") << customWith([](ProfileFormValues& v) {
        v.Combo2 = QStringLiteral("copy");
        v.Combo4 = QStringLiteral("copy");
        v.Combo9 = QStringLiteral(".mkv");
    }) << "Makes .mkv files: the source's video as it is; the source's sound as it is";
    QTest::newRow("gif") << customWith([](ProfileFormValues& v) {
        v.Combo2.clear();
        v.Combo8 = QStringLiteral("160x120");
        v.Combo9 = QStringLiteral(".gif");
    }) << "Makes .gif files: 160x120 pictures, 2 a second, looping; no sound";
    // FFmpeg's GIF muxer refuses any other picture codec.
    QTest::newRow("gif with mpeg4")
        << customWith([](ProfileFormValues& v) { v.Combo9 = QStringLiteral(".gif"); })
        << "Cannot make .gif files with MPEG-4 video: a GIF holds GIF pictures only";
    QTest::newRow("typed codec unknown")
        << customWith([](ProfileFormValues& v) { v.Combo2 = QStringLiteral("nothing"); })
        << "Makes .avi files: \"nothing\" video 320x240 at 29.97 a second, 360 kb/s; MP2 sound "
           "128 kb/s, 44.1 kHz stereo";
    QTest::newRow("typed bit rate with unit")
        << customWith([](ProfileFormValues& v) { v.Combo3 = QStringLiteral("1.5M"); })
        << "Makes .avi files: MPEG-4 video 320x240 at 29.97 a second, 1.5M b/s; MP2 sound 128 "
           "kb/s, 44.1 kHz stereo";
    QTest::newRow("no extension")
        << customWith([](ProfileFormValues& v) { v.Combo9.clear(); })
        << "Cannot make results without an extension: the result's name has no extension to "
           "tell its format";
    QTest::newRow("extension without a format")
        << customWith([](ProfileFormValues& v) { v.Combo9 = QStringLiteral(".cda"); })
        << "Cannot make .cda files: no file format is known for the extension \".cda\"";
}

void TestProfileDescription::customFormatFollowsTheBoxes() {
    QFETCH(ProfileFormValues, values);
    QFETCH(QString, text);
    QCOMPARE(ProfileDescription::of(Catalogue::customFormat(), values), text);
}

void TestProfileDescription::todayProfilesSayTheirOwnText() {
    for (const QString& name :
         {QStringLiteral("MP4 H.264 (plays everywhere)"), QStringLiteral("MKV AV1 (smallest)"),
          QStringLiteral("GIF for sharing")}) {
        const TodayProfile* profile = TodayProfiles::find(name);
        QVERIFY(profile != nullptr);
        QCOMPARE(ProfileDescription::of(name, firstStartValues()), profile->makes);
    }
    // The custom boxes do not reach a built-in profile.
    QCOMPARE(ProfileDescription::of(QStringLiteral("Opus sound"), emptyBoxes(QString())),
             TodayProfiles::find(QStringLiteral("Opus sound"))->makes);
}

void TestProfileDescription::unknownProfileSaysNothing() {
    QCOMPARE(ProfileDescription::of(QString(), firstStartValues()), QString());
    QCOMPARE(ProfileDescription::of(QStringLiteral("custom format"), firstStartValues()),
             QString());
    QCOMPARE(ProfileDescription::of(QStringLiteral("Old phone"), firstStartValues()), QString());
}

void TestProfileDescription::everyProfileSaysWhatItMakes() {
    for (const QString& profile : Catalogue::profiles() + Catalogue::todayProfiles()) {
        const QString text = ProfileDescription::of(profile, firstStartValues());
        QVERIFY2(text.startsWith(QStringLiteral("Makes .")), qPrintable(profile + ": " + text));
        QVERIFY2(!text.contains(QLatin1Char('\n')), qPrintable(profile));
    }
}

QTEST_GUILESS_MAIN(TestProfileDescription)
#include "tst_profiledescription.moc"
