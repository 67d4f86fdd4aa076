// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ConverterSettings.h"
#include "profiles/ProfileFormValues.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

// Shared by the profile tests: the first-start custom boxes, and every profile's
// extension and switch list written out by hand, in the converter's fixed switch order.
namespace clipvane::test {

// The custom boxes as they stand at the first start.
inline ProfileFormValues firstStartValues() {
    ProfileFormValues values;
    // These boxes and the "Custom Format" row of profileCases() describe the same state: Combo3
    // "360" becomes "-b 360", Combo7 "29.97" becomes "-r 29.97" and Combo4 "mp2" becomes "-acodec
    // mp2". Changing one side without the other makes that row fail. Fields not set here keep the
    // defaults of ProfileFormValues.
    values.Combo2 = QStringLiteral("mpeg4");
    values.Combo3 = QStringLiteral("360");
    values.Combo4 = QStringLiteral("mp2");
    values.Combo5 = QStringLiteral("128");
    values.Combo6 = QStringLiteral("44100");
    values.Combo7 = QStringLiteral("29.97");
    values.Combo8 = QStringLiteral("320x240");
    values.Combo9 = QStringLiteral(".avi");
    values.Option2 = true;
    return values;
}

// Reads a switch list written the way the command line writes it ("-b 360 -sameq ...")
// into the settings that produce it.
inline ConverterSettings settingsFromSwitches(const QString& switches) {
    // Walks the words once, a flag taking one word and every other switch two, so "-b 360 -sameq"
    // gives VideoBitrate "360" and SameQuality true. An empty list gives default settings, and a
    // repeated switch keeps its last value. SourceFile and DestFile are left for the caller to
    // fill in.
    ConverterSettings s;
    // Skipping empty parts lets a doubled or trailing space pass; an empty word would otherwise
    // reach the lookup below and abort. Since the split is on spaces, a value cannot contain one.
    const QStringList words = switches.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        // The two flags have to be handled before a value is read. Otherwise "-deinterlace -sameq"
        // would take "-sameq" as the value of "-deinterlace" and lose it.
        if (word == QLatin1String("-deinterlace")) {
            s.DeInterlace = true;
            continue;
        }
        if (word == QLatin1String("-sameq")) {
            s.SameQuality = true;
            continue;
        }
        // Moves on to the value, and the loop's own increment then steps past it: "-b" at 0 reads
        // 1 and continues at 2. QStringList::value() gives an empty string past the end, so a last
        // switch without a value sets an empty field instead of reading out of range.
        const QString value = words.value(++i);
        // Picks the member to fill by the whole word, so "-b" does not catch "-bt" or "-bufsize"
        // and the order of the tests does not matter. Values stay as text, without units.
        QString* field = word == QLatin1String("-b")         ? &s.VideoBitrate
                         : word == QLatin1String("-r")       ? &s.VideoFrameRate
                         : word == QLatin1String("-s")       ? &s.VideoSize
                         : word == QLatin1String("-vcodec")  ? &s.VideoCodec
                         : word == QLatin1String("-aspect")  ? &s.VideoAspectRatio
                         : word == QLatin1String("-bt")      ? &s.VideoBitrateTolerance
                         : word == QLatin1String("-f")       ? &s.ForceFormat
                         : word == QLatin1String("-bufsize") ? &s.RateControlBuffer
                         : word == QLatin1String("-g")       ? &s.GroupOfPictureSize
                         : word == QLatin1String("-qscale")  ? &s.VideoQuantiserScale
                         : word == QLatin1String("-maxrate") ? &s.MaxVideoBitrate
                         : word == QLatin1String("-acodec")  ? &s.AudioCodec
                         : word == QLatin1String("-ab")      ? &s.AudioBitrate
                         : word == QLatin1String("-ar")      ? &s.AudioSamples
                         : word == QLatin1String("-ac")      ? &s.AudioChannels
                                                             : nullptr;
        // A mistyped switch in the table must not quietly yield settings that lack it. The
        // function returns a value, so the QVERIFY macros, which return nothing, cannot be used
        // here; the whole test program stops instead.
        if (!field) {
            std::fprintf(stderr, "unknown switch %s\n", qPrintable(word));
            std::abort();
        }
        *field = value;
    }
    return s;
}

// One expected row. The members point at string literals, so they stay valid for the whole run.
// The switches leave out the leading "-y" and the extra GIF pieces, which everyProfile() adds
// itself.
struct ProfileCase {
    const char* profile;
    const char* extension;
    const char* switches;
};

// In the order of the profile box; "Custom Format" with its first-start boxes.
inline const QList<ProfileCase>& profileCases() {
    static const char* const avi = ".avi";
    // Both the order and the spelling count: the names are compared with Catalogue::profiles() as
    // a list, and the switches with the command line character by character. Where a row is split
    // over two literals, the first must end in a space, or "1500" and "-acodec" would join into
    // one word.
    static const QList<ProfileCase> table = {
        {"Custom Format", avi,
         "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -acodec mp2 -ab 128 -ar 44100 -ac 2"},
        {"AVI (MPEG4-DivX-Compatible)", avi,
         "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -deinterlace -sameq -ab 48 -ar 22050 -ac 2"},
        {"AVI (MPEG4-DivX-Best Quality)", avi,
         "-b 360 -r 29.97 -s 320x240 -vcodec mpeg4 -deinterlace -sameq -ac 2"},
        {"AVI (MPEG4-XviD-Compatible)", avi,
         "-b 360 -r 29.97 -s 320x240 -vcodec xvid -deinterlace -sameq -ab 48 -ar 22050 -ac 2"},
        {"AVI (MPEG4-XviD-Best Quality)", avi,
         "-b 360 -r 29.97 -s 320x240 -vcodec xvid -deinterlace -sameq -ac 2"},
        {"Animated GIF (64x48) GIF", ".gif", "-s 64x48 -f gif"},
        {"Animated GIF (160x120) GIF", ".gif", "-s 160x120 -f gif"},
        {"Animated GIF (320x240) GIF", ".gif", "-s 320x240 -f gif"},
        {"Animated GIF (Same as Input) GIF", ".gif", "-f gif"},
        {"iPOD Video (320x240) MPEG4", ".mp4",
         "-b 512 -s 320x240 -vcodec mpeg4 -aspect 4:3 -acodec aac -ab 64 -ar 44100 -ac 2"},
        {"iPOD Video2 (640x480) MPEG4", ".mp4",
         "-b 1200 -s 640x480 -vcodec mpeg4 -aspect 4:3 -acodec aac -ab 80 -ar 44100 -ac 2"},
        {"iPhone Video", ".mp4",
         "-b 1200 -s 320x240 -vcodec mpeg4 -aspect 4:3 -acodec aac -ab 80 -ar 44100 -ac 2"},
        {"iPOD Nano (MP3)", ".mp3", "-acodec mp3"},
        {"iPOD Mini (MP3)", ".mp3", "-acodec mp3"},
        {"iPOD Shuffle (MP3)", ".mp3", "-acodec mp3"},
        {"MPEG (Max Compatible)", ".mpg",
         "-r 29.97 -vcodec mpeg1video -deinterlace -sameq -ar 44100 -ac 2"},
        {"MPEG (Best Quality)", ".mpg", "-r 29.97 -vcodec mpeg1video -deinterlace -sameq -ac 2"},
        {"WMV(WindowsMedia-Compatible)", ".wmv",
         "-vcodec wmv2 -deinterlace -sameq -ar 44100 -ac 2"},
        {"WMV(WindowsMedia-Best Quality)", ".wmv", "-vcodec wmv2 -deinterlace -sameq -ac 2"},
        {"RM (RealONE/RealPlayer)", ".rm", "-vcodec rv20 -deinterlace -sameq -ar 44100 -ac 2"},
        {"QuickTime MOV", ".mov",
         "-b 360 -r 29.97 -s 320x240 -deinterlace -sameq -acodec aac -ab 48 -ar 44100 -ac 2"},
        {"FLV (Flash Live Video)", ".flv",
         "-b 360 -r 25 -s 352x288 -vcodec h263 -acodec mp3 -ab 64 -ar 22050 -ac 1"},
        {"Sony PSP (Normal)", avi,
         "-b 512 -r 29.97 -s 368x208 -vcodec xvid -acodec aac -ab 64 -ar 24000 -ac 2"},
        {"Sony PSP (Excellent Quality)", avi,
         "-b 768 -r 29.97 -s 368x208 -vcodec xvid -acodec aac -ab 64 -ar 24000 -ac 2"},
        {"Sony PSP (Minimal Size)", avi,
         "-b 216 -r 29.97 -s 160x112 -vcodec xvid -acodec aac -ab 64 -ar 24000 -ac 2"},
        {"Sony PSP (PSP AVC)", avi,
         "-b 400 -r 29.97 -s 368x208 -vcodec h264 -bufsize 128 -g 250 -qscale 25 -maxrate 1500 "
         "-acodec aac -ab 128 -ar 48000 -ac 2"},
        {"Zune MPEG-4 Video", ".mp4",
         "-b 1500 -r 29.97 -s 320x240 -vcodec mpeg4 -acodec aac -ab 128 -ar 48000 -ac 2"},
        {"Zune MPEG-4 AVC", avi,
         "-b 1500 -r 29.97 -s 320x240 -vcodec h264 -bufsize 128 -g 250 -qscale 25 -maxrate 1500 "
         "-acodec aac -ab 64 -ar 48000 -ac 2"},
        {"Zune WMV", ".wmv",
         "-b 1500 -r 29.97 -s 320x240 -vcodec wmv2 -acodec mp3 -ab 128 -ar 48000 -ac 2"},
        {"3GP (for Mobile)", ".3gp",
         "-b 120 -r 11 -s 176x144 -vcodec h263 -bt 60 -acodec amr_nb -ab 48 -ar 8000 -ac 1"},
        {"3G2 (for Mobile)", ".3g2",
         "-b 120 -r 11 -s 176x144 -vcodec mpeg4 -bt 60 -acodec amr_nb -ab 48 -ar 8000 -ac 1"},
        {"WAVE Sound (WAV)", ".wav", "-f wav -acodec pcm_s16le -ab 128 -ar 41000 -ac 2"},
        {"MP3 Sound (MP3)", ".mp3", "-f mp3 -acodec mp3 -ab 128 -ar 44100 -ac 2"},
    };
    return table;
}

} // namespace clipvane::test
