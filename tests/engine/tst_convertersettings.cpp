// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ConverterSettings.h"
#include "support/ConverterFixtures.h"

#include <QDir>
#include <QTest>

using namespace clipvane;

// Lets the settings struct travel through QTest's data tables, where addColumn() and QFETCH find a
// type by its metatype. The macro specialises a Qt template, so it stands at global scope and
// names the type in full.
Q_DECLARE_METATYPE(clipvane::ConverterSettings)

namespace {

// The program path is expected at the head of the command line without quotes, unlike the two file
// paths, so the rows can simply append their text to it.
const QString kTranscoder = QStringLiteral(R"(C:\WORKFI~1\Temp\ffmpeg.exe)");

// Sets no frame rate on purpose: the "-r 2" both GIF worked examples expect comes from the
// builders, not from the profile.
ConverterSettings GifProfile(const QString& source, const QString& dest) {
    ConverterSettings s;
    s.SourceFile = source;
    s.DestFile = dest;
    s.VideoSize = QStringLiteral("64x48");
    s.ForceFormat = QStringLiteral("gif");
    return s;
}

// The base most rows start from: two paths and every other setting left at its default, so
// whatever else appears in the result comes from the one thing a row changes. Both paths are
// absolute, because BuildTranscoderArguments() rewrites relative ones and the rows compare the
// source and destination unchanged.
ConverterSettings Plain(const QString& dest = QStringLiteral("/out/b.avi")) {
    ConverterSettings s;
    s.SourceFile = QStringLiteral("/in/a.mov");
    s.DestFile = dest;
    return s;
}

// Every setting filled, so the order of the switches shows.
ConverterSettings Everything() {
    // The assignments run in exactly the reverse of the expected switch order, from -ac back to
    // -b. A setting added to the struct needs a line here and its switch in the "every switch in
    // table order" row, or its place goes unchecked.
    ConverterSettings s = Plain();
    s.AudioChannels = QStringLiteral("1");
    s.AudioSamples = QStringLiteral("8000");
    s.AudioBitrate = QStringLiteral("12");
    s.AudioFourCCTag = QStringLiteral("AT");
    s.AudioCodec = QStringLiteral("amr_nb");
    s.SameQuality = true;
    s.DeInterlace = true;
    s.MaxVideoBitrate = QStringLiteral("1500");
    s.VideoQuantiserScale = QStringLiteral("5");
    s.GroupOfPictureSize = QStringLiteral("12");
    s.RateControlBuffer = QStringLiteral("128");
    s.TargetFormat = QStringLiteral("pal-vcd");
    s.ForceFormat = QStringLiteral("avi");
    s.VideoBitrateTolerance = QStringLiteral("60");
    s.VideoAspectRatio = QStringLiteral("4:3");
    s.VideoFourCCTag = QStringLiteral("DIVX");
    s.VideoCodec = QStringLiteral("mpeg4");
    s.VideoSize = QStringLiteral("320x240");
    s.VideoFrameRate = QStringLiteral("25");
    s.VideoBitrate = QStringLiteral("360");
    return s;
}

} // namespace

// Checks two renderings of the same settings. BuildCommandLine() gives one string with switches
// such as -vcodec and -sameq and writes values as they stand, while BuildTranscoderArguments()
// gives a list for the process, with current switch names, units added and filters joined. QTest
// runs each slot ending in _data first and then calls its namesake once per row, so the two names
// must stay paired.
class TestConverterSettings : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void transcoderArguments_data();
    void transcoderArguments();
    void relativePathsBecomeAbsolute();
    void oddRelativePathsBecomeAbsolute_data();
    void oddRelativePathsBecomeAbsolute();
};

// The expected text is the whole line, so the number of blanks between switches is part of what is
// checked.
void TestConverterSettings::commandLine_data() {
    QTest::addColumn<ConverterSettings>("settings");
    QTest::addColumn<bool>("overWrite");
    QTest::addColumn<QString>("expected");

    const QString src = QStringLiteral(R"(C:\My Videos\party.mov)");
    // The same fixture feeds the AVI row of transcoderArguments_data(), which shows how the two
    // forms differ: "-b 360" here is "-b:v 360k" there, "-sameq" is "-q:v 2", and "-deinterlace"
    // becomes a yadif filter at the end.
    QTest::newRow("AVI worked example")
        << test::AviDivXSettings(src, QStringLiteral(R"(D:\Converted\party.avi)")) << true
        << QStringLiteral(R"(C:\WORKFI~1\Temp\ffmpeg.exe -i "C:\My Videos\party.mov" -y -b 360 )"
                          R"(-r 29.97 -s 320x240 -vcodec mpeg4 -deinterlace -sameq -ab 48 )"
                          R"(-ar 22050 -ac 2 "D:\Converted\party.avi")");
    // The GIF switches follow all the ordinary ones and bring their own blanks, hence the two
    // blanks after "-f gif" and between the parts of that tail.
    QTest::newRow("GIF worked example")
        << GifProfile(src, QStringLiteral(R"(D:\Converted\party.gif)")) << true
        << QStringLiteral(
               R"(C:\WORKFI~1\Temp\ffmpeg.exe -i "C:\My Videos\party.mov" -y -s 64x48 )"
               R"(-f gif  -pix_fmt rgb24  -loop_output 0  -r 2 "D:\Converted\party.gif")");

    QTest::newRow("nothing optional, no overwrite")
        << Plain() << false << kTranscoder + QStringLiteral(R"( -i "/in/a.mov" "/out/b.avi")");
    // The overwrite switch comes right after the source and before any setting.
    QTest::newRow("overwrite only")
        << Plain() << true << kTranscoder + R"( -i "/in/a.mov" -y "/out/b.avi")";
    QTest::newRow("every switch in table order")
        << Everything() << false
        << kTranscoder + R"( -i "/in/a.mov" -b 360 -r 25 -s 320x240 -vcodec mpeg4 -vtag DIVX )"
                         R"(-aspect 4:3 -bt 60 -f avi -target pal-vcd -bufsize 128 -g 12 )"
                         R"(-qscale 5 -maxrate 1500 -deinterlace -sameq -acodec amr_nb )"
                         R"(-atag AT -ab 12 -ar 8000 -ac 1 "/out/b.avi")";

    ConverterSettings gifRate = Plain(QStringLiteral("/out/b.gif"));
    gifRate.VideoFrameRate = QStringLiteral("15");
    // The rate asked for is kept and the fixed one follows it. FFmpeg takes the last value of a
    // repeated output option, so 2 applies and 15 does not.
    QTest::newRow("GIF keeps both frame rates")
        << gifRate << false
        << kTranscoder +
               R"( -i "/in/a.mov" -r 15  -pix_fmt rgb24  -loop_output 0  -r 2 "/out/b.gif")";
    // Even with no switch in between, the GIF tail keeps its leading blank, so two blanks follow
    // the source.
    QTest::newRow("GIF with empty switch list")
        << Plain(QStringLiteral("/out/b.gif")) << false
        << kTranscoder + R"( -i "/in/a.mov"  -pix_fmt rgb24  -loop_output 0  -r 2 "/out/b.gif")";
    // The ending is matched without regard to case, while the path itself is written with its
    // capitals.
    QTest::newRow("GIF in upper case")
        << Plain(QStringLiteral("/out/B.GIF")) << false
        << kTranscoder + R"( -i "/in/a.mov"  -pix_fmt rgb24  -loop_output 0  -r 2 "/out/B.GIF")";
    // Only the last suffix decides: ".gif" followed by ".avi" adds none of the GIF switches.
    QTest::newRow("gif inside the name is not GIF")
        << Plain(QStringLiteral("/out/party.gif.avi")) << false
        << kTranscoder + R"( -i "/in/a.mov" "/out/party.gif.avi")";

    // A value of blanks is not an empty one, so its switch is still written. Between "-b" and "-s"
    // stand four blanks: one before the value, the value's own two, and one before the next
    // switch.
    ConverterSettings blanks = Plain();
    blanks.VideoSize = QStringLiteral("320 x 240");
    blanks.VideoBitrate = QStringLiteral("  ");
    QTest::newRow("values written unquoted, blanks and all")
        << blanks << false << kTranscoder + R"( -i "/in/a.mov" -b    -s 320 x 240 "/out/b.avi")";

    // Quotes inside a path are neither doubled nor escaped here. The argument list has no need of
    // quoting, since each path is an element of its own.
    ConverterSettings quotes = Plain(QStringLiteral(R"(/out/"x" -f.avi)"));
    quotes.SourceFile = QStringLiteral(R"(/in/say "hi".mov)");
    QTest::newRow("paths verbatim between quotes")
        << quotes << false << kTranscoder + R"( -i "/in/say "hi".mov" "/out/"x" -f.avi")";
}

void TestConverterSettings::commandLine() {
    QFETCH(ConverterSettings, settings);
    QFETCH(bool, overWrite);
    QFETCH(QString, expected);
    // The program path is handed in rather than looked up, so the result does not depend on where
    // the tests run.
    QCOMPARE(BuildCommandLine(settings, overWrite, kTranscoder), expected);
}

// The rows hold only the switches in the middle. The fixed arguments in front and the two paths
// are added by transcoderArguments(), so a change to those is made once, there.
void TestConverterSettings::transcoderArguments_data() {
    QTest::addColumn<ConverterSettings>("settings");
    QTest::addColumn<bool>("overWrite");
    QTest::addColumn<QStringList>("switches"); // between the source and the destination

    // Takes a plain function pointer, so the lambdas in the rows may not capture anything. Each
    // call fills a fresh Plain(), and no row can see the settings of another.
    const auto with = [](void (*fill)(ConverterSettings&), const QString& dest = "/out/b.avi") {
        ConverterSettings s = Plain(dest);
        fill(s);
        return s;
    };
    // The switches every GIF ends with: loop forever, 2 frames a second through a palette
    // made from the clip, after the filters named in front.
    const auto gifEnd = [](const QString& filtersBefore) {
        // FFmpeg applies one simple filter graph per output stream, so everything must share this
        // one -vf. Filters in front bring their own trailing comma: "scale=s=64x48," gives
        // "scale=s=64x48,fps=2,split...", and an empty string leaves the graph alone. The split is
        // needed because the frames are read twice, once to make the palette and once to be drawn
        // with it.
        return QStringList{"-loop",
                           "0",
                           "-r",
                           "2",
                           "-vf",
                           filtersBefore + "fps=2,split[pictures][forpalette];[forpalette]"
                                           "palettegen[palette];[pictures][palette]paletteuse"};
    };

    QTest::newRow("AVI worked example")
        << test::AviDivXSettings("/in/party.mov", "/out/party.avi") << true
        << QStringList{"-y",    "-b:v",  "360k", "-r",  "29.97", "-s",  "320x240",
                       "-c:v",  "mpeg4", "-q:v", "2",   "-b:a",  "48k", "-ar",
                       "22050", "-ac",   "2",    "-vf", "yadif"};
    // For a GIF the size moves from -s into the graph, so the palette is made from pictures
    // already scaled. The forced format stays an ordinary switch.
    QTest::newRow("GIF worked example")
        << GifProfile("/in/party.mov", "/out/party.gif") << true
        << QStringList{"-y", "-f", "gif"} + gifEnd("scale=s=64x48,");

    QTest::newRow("-y") << Plain() << true << QStringList{"-y"};
    QTest::newRow("no -y") << Plain() << false << QStringList{};
    // FFmpeg reads a bare bit rate as bits per second, so a plain number gets a "k": 360 becomes
    // 360k, or 360,000 bits. Decimals count as numbers too. A value with its own suffix, or one
    // that is no number, goes through unchanged and is left for FFmpeg to judge.
    QTest::newRow("-b") << with([](auto& s) { s.VideoBitrate = "360"; }) << false
                        << QStringList{"-b:v", "360k"};
    QTest::newRow("-b with a suffix")
        << with([](auto& s) { s.VideoBitrate = "1.5M"; }) << false << QStringList{"-b:v", "1.5M"};
    QTest::newRow("-b decimal") << with([](auto& s) { s.VideoBitrate = "1.5"; }) << false
                                << QStringList{"-b:v", "1.5k"};
    QTest::newRow("-b not a number")
        << with([](auto& s) { s.VideoBitrate = "fast"; }) << false << QStringList{"-b:v", "fast"};
    QTest::newRow("-ab") << with([](auto& s) { s.AudioBitrate = "128"; }) << false
                         << QStringList{"-b:a", "128k"};
    QTest::newRow("-bt") << with([](auto& s) { s.VideoBitrateTolerance = "60"; }) << false
                         << QStringList{"-bt", "60k"};
    QTest::newRow("-maxrate") << with([](auto& s) { s.MaxVideoBitrate = "1500"; }) << false
                              << QStringList{"-maxrate", "1500k"};
    // The buffer is counted in kilobytes, not kilobits: 128KiB is 128 x 1024 x 8 = 1,048,576 bits,
    // where "128k" would be only 128,000.
    QTest::newRow("-bufsize") << with([](auto& s) { s.RateControlBuffer = "128"; }) << false
                              << QStringList{"-bufsize", "128KiB"};
    QTest::newRow("-qscale") << with([](auto& s) { s.VideoQuantiserScale = "5"; }) << false
                             << QStringList{"-q:v", "5"};
    // Same quality is written as a second -q:v after the one given, so 2 wins over 5. The bit rate
    // is not dropped for it.
    QTest::newRow("-sameq after -qscale") << with([](auto& s) {
        s.VideoQuantiserScale = "5";
        s.SameQuality = true;
        s.VideoBitrate = "800";
    }) << false << QStringList{"-b:v", "800k", "-q:v", "5", "-q:v", "2"};
    QTest::newRow("-deinterlace") << with([](auto& s) { s.DeInterlace = true; }) << false
                                  << QStringList{"-vf", "yadif"};
    // A second -vf would replace the first and lose the palette, so yadif goes into the same
    // graph, ahead of fps=2, while all the frames are still there.
    QTest::newRow("-deinterlace joined with the GIF graph")
        << with([](auto& s) { s.DeInterlace = true; }, "/out/b.gif") << false << gifEnd("yadif,");
    // Names that FFmpeg does not know as encoders, or knows only as a format, are turned into the
    // encoder's own name. Others, such as mpeg4, pass as they are.
    QTest::newRow("xvid") << with([](auto& s) { s.VideoCodec = "xvid"; }) << false
                          << QStringList{"-c:v", "libxvid"};
    QTest::newRow("h264") << with([](auto& s) { s.VideoCodec = "h264"; }) << false
                          << QStringList{"-c:v", "libx264"};
    // This choice depends on the destination's ending, again in either case: .FLV needs the
    // encoder "flv", while .3gp in the next row keeps "h263".
    QTest::newRow("h263 into FLV") << with([](auto& s) { s.VideoCodec = "h263"; }, "/out/b.FLV")
                                   << false << QStringList{"-c:v", "flv"};
    QTest::newRow("h263 elsewhere") << with([](auto& s) { s.VideoCodec = "h263"; }, "/out/b.3gp")
                                    << false << QStringList{"-c:v", "h263"};
    // RealMedia holds no video packet over 64 kB: every frame is capped below that.
    const QStringList realMediaCap{"-maxrate:v", "100M", "-bufsize:v", "500k"};
    // A buffer of 500k bits is 62,500 bytes, which stays under the 64 kB limit. The very high
    // -maxrate:v is there because a buffer size needs a maximum rate beside it.
    QTest::newRow("RealMedia caps each frame")
        << with([](auto& s) { s.SameQuality = true; }, "/out/b.RM") << false
        << realMediaCap + QStringList{"-q:v", "2"};
    // The destination has no ending here, so the forced format alone must bring in the cap.
    QTest::newRow("RealMedia forced by format")
        << with([](auto& s) { s.ForceFormat = "rm"; }, "/out/b") << false
        << QStringList{"-f", "rm"} + realMediaCap;
    // A buffer from the settings replaces the whole cap, -maxrate:v included. The 40KiB given is
    // 40,960 bytes.
    QTest::newRow("RealMedia keeps a buffer given")
        << with([](auto& s) { s.RateControlBuffer = "40"; }, "/out/b.rm") << false
        << QStringList{"-bufsize", "40KiB"};
    QTest::newRow("audio codecs unchanged") << with([](auto& s) { s.AudioCodec = "amr_nb"; })
                                            << false << QStringList{"-acodec", "amr_nb"};
    QTest::newRow("GIF frame rates, last wins")
        << with([](auto& s) { s.VideoFrameRate = "15"; }, "/out/b.GIF") << false
        << QStringList{"-r", "15"} + gifEnd("");
    // A semicolon separates chains in a filter graph, so this size would change the graph's
    // meaning. It goes to -s instead, where it is one argument and nothing more.
    QTest::newRow("GIF size that cannot stand in a graph")
        << with([](auto& s) { s.VideoSize = "64x48;x"; }, "/out/b.gif") << false
        << QStringList{"-s", "64x48;x"} + gifEnd("");
    QTest::newRow("unchanged switches") << with([](auto& s) {
        s.VideoFrameRate = "25";
        s.VideoSize = "320x240";
        s.VideoFourCCTag = "DIVX";
        s.AudioFourCCTag = "AT";
        s.VideoAspectRatio = "4:3";
        s.ForceFormat = "avi";
        s.TargetFormat = "pal-vcd";
        s.GroupOfPictureSize = "12";
        s.AudioSamples = "8000";
        s.AudioChannels = "1";
    }) << false << QStringList{"-r",    "25", "-s",  "320x240", "-vtag",   "DIVX", "-aspect",
                               "4:3",   "-f", "avi", "-target", "pal-vcd", "-g",   "12",
                               "-atag", "AT", "-ar", "8000",    "-ac",     "1"};
    // No shell splits the list, so the builder does it: "320 x 240" becomes three arguments. Outer
    // blanks go before the unit is added, so " 64  " gives "64k".
    QTest::newRow("values split at blanks") << with([](auto& s) {
        s.VideoSize = "320 x 240";
        s.AudioBitrate = " 64  ";
    }) << false << QStringList{"-s", "320", "x", "240", "-b:a", "64k"};
    // The switch stays although its value vanishes, as in the command line, so FFmpeg will take
    // whatever comes next as the value.
    QTest::newRow("blank-only value gives no argument")
        << with([](auto& s) { s.AudioChannels = "   "; }) << false << QStringList{"-ac"};
    // A quote does not group words or get removed; it is an ordinary character of the value.
    QTest::newRow("quotes in a value stay put") << with([](auto& s) { s.VideoCodec = "\"mpeg4"; })
                                                << false << QStringList{"-c:v", "\"mpeg4"};
}

void TestConverterSettings::transcoderArguments() {
    QFETCH(ConverterSettings, settings);
    QFETCH(bool, overWrite);
    QFETCH(QStringList, switches);
    // -nostdin keeps FFmpeg from reading the keyboard and -hide_banner keeps its version text out
    // of the error output. The source is compared as given, which holds only because every row
    // uses absolute paths.
    const QStringList expected =
        QStringList{"-nostdin", "-hide_banner", "-i", settings.SourceFile} + switches +
        QStringList{settings.DestFile};
    QCOMPARE(BuildTranscoderArguments(settings, overWrite), expected);
}

void TestConverterSettings::relativePathsBecomeAbsolute() {
    ConverterSettings s;
    // FFmpeg would take "http:" for a protocol and a leading "-" for an option. With the current
    // directory in front, both can only be file names.
    s.SourceFile = QStringLiteral("http:clip.mov");
    s.DestFile = QStringLiteral("-out \"x\".avi");
    const QStringList args = BuildTranscoderArguments(s, false);
    // With no settings and no overwrite there are just five arguments: the two fixed ones, -i, the
    // source at 3 and the destination at 4. The size is checked first so that at() stays in range.
    QCOMPARE(args.size(), 5);
    QCOMPARE(args.at(3), QDir::current().absoluteFilePath(s.SourceFile));
    QCOMPARE(args.at(4), QDir::current().absoluteFilePath(s.DestFile));
}

// Names that QFileInfo does not make absolute: one holding a NUL (which the process receives
// cut at the NUL) and one starting with ":" (a resource name to Qt). What FFmpeg receives
// must still be a path, never an option.
void TestConverterSettings::oddRelativePathsBecomeAbsolute_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("received"); // the argument up to its first NUL

    // Built from a QChar because a NUL inside an ordinary string literal would end the text there
    // on conversion to QString.
    const QString nul(QChar(0));
    QTest::newRow("relative, holding a NUL") << "-f" + nul + "clip.mov"
                                             << "-f";
    // What follows the NUL never reaches the process, so the "-y" here has no effect and the path
    // is already absolute.
    QTest::newRow("absolute, holding a NUL") << "/v/a.avi" + nul + "-y"
                                             << "/v/a.avi";
    QTest::newRow("starting with a colon") << ":out:put.avi"
                                           << ":out:put.avi";
}

void TestConverterSettings::oddRelativePathsBecomeAbsolute() {
    QFETCH(QString, path);
    QFETCH(QString, received);
    ConverterSettings s;
    s.SourceFile = path;
    s.DestFile = path;
    const QStringList args = BuildTranscoderArguments(s, false);
    QCOMPARE(args.size(), 5);
    // Joined by hand, unlike in the test above, because Qt's own functions do not make these names
    // absolute.
    const QString expected =
        received.startsWith(QLatin1Char('/')) ? received : QDir::currentPath() + '/' + received;
    // Takes the text before the first NUL, which is all a C string argument can carry. Without a
    // NUL it is the whole argument.
    QCOMPARE(args.at(3).section(QChar(0), 0, 0), expected);
    QCOMPARE(args.at(4).section(QChar(0), 0, 0), expected);
}

// Needs no display, since only a QCoreApplication is made. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestConverterSettings)
#include "tst_convertersettings.moc"
