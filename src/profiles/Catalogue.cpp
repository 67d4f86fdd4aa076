// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/Catalogue.h"

#include "profiles/TodayProfiles.h"

namespace clipvane {

namespace {

// Copies every literal into a QString of its own, so the returned list keeps no pointer into the
// initializer list, whose array ends with the call. The accessors below call this from the
// initializer of a function-local static, so the decoding is paid once per list.
QStringList listOf(std::initializer_list<const char*> items) {
    QStringList list;
    // The item count is known up front, so the appends below never have to grow the list. The cast
    // turns the unsigned size into the signed type Qt containers count with.
    list.reserve(qsizetype(items.size()));
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

} // namespace

// Must stay equal, character for character, to the first item of profiles(). The two are separate
// literals, so a change to one has to be made in the other as well.
QString Catalogue::customFormat() {
    return QStringLiteral("Custom Format");
}

const QStringList& Catalogue::todayProfiles() {
    return TodayProfiles::names();
}

bool Catalogue::isBuiltIn(const QString& name) {
    return profiles().contains(name) || todayProfiles().contains(name);
}

// Built on the first call and kept until the program exits, so the returned reference may be held;
// C++ makes that first construction safe when threads race for it. The other list accessors work
// the same way. The first-start profile in controlDefaults() is the fifth item here, at index 4.
const QStringList& Catalogue::profiles() {
    // The texts are the profile identifiers the mapping matches character for character
    // ("WMV(" without a blank, "iPOD", the trailing " GIF").
    // clang-format off
    static const QStringList list = listOf({
        "Custom Format",
        "AVI (MPEG4-DivX-Compatible)",
        "AVI (MPEG4-DivX-Best Quality)",
        "AVI (MPEG4-XviD-Compatible)",
        "AVI (MPEG4-XviD-Best Quality)",
        "Animated GIF (64x48) GIF",
        "Animated GIF (160x120) GIF",
        "Animated GIF (320x240) GIF",
        "Animated GIF (Same as Input) GIF",
        "iPOD Video (320x240) MPEG4",
        "iPOD Video2 (640x480) MPEG4",
        "iPhone Video",
        "iPOD Nano (MP3)",
        "iPOD Mini (MP3)",
        "iPOD Shuffle (MP3)",
        "MPEG (Max Compatible)",
        "MPEG (Best Quality)",
        "WMV(WindowsMedia-Compatible)",
        "WMV(WindowsMedia-Best Quality)",
        "RM (RealONE/RealPlayer)",
        "QuickTime MOV",
        "FLV (Flash Live Video)",
        "Sony PSP (Normal)",
        "Sony PSP (Excellent Quality)",
        "Sony PSP (Minimal Size)",
        "Sony PSP (PSP AVC)",
        "Zune MPEG-4 Video",
        "Zune MPEG-4 AVC",
        "Zune WMV",
        "3GP (for Mobile)",
        "3G2 (for Mobile)",
        "WAVE Sound (WAV)",
        "MP3 Sound (MP3)",
    });
    // clang-format on
    return list;
}

// Two sorted runs, one after the other: "4xm" to "zlib", then "mpeg1video" to "pbm". The list as a
// whole is therefore not sorted and a binary search could miss items: the first-start value
// "mpeg4" stands at index 62, after "zlib".
const QStringList& Catalogue::videoCodecs() {
    // clang-format off
    static const QStringList list = listOf({
        "4xm", "8bps", "asv1", "asv2", "camtasia", "cinepak",
        "cljr", "cyuv", "dvvideo", "ffv1", "ffvhuff", "flic",
        "flv", "h261", "h263", "h263i", "h263p", "h264",
        "huffyuv", "idcinvideo", "indeo3", "interplayvideo", "ljpeg", "loco",
        "mdec", "mjpeg", "mjpegb", "pgm", "pgmyuv", "png",
        "ppm", "qdraw", "qpeg", "qtrle", "rawvideo", "roqvideo",
        "rpza", "rv10", "rv20", "smc", "snow", "sp5x",
        "svq1", "svq3", "theora", "truemotion1", "ultimotion", "vc9",
        "vcr1", "vmdvideo", "vp3", "vqavideo", "wmv1", "wmv2",
        "wmv3", "wnv1", "xan_wc3", "xl", "xvid", "zlib",
        "mpeg1video", "mpeg2video", "mpeg4", "mpegvideo", "msmpeg4", "msmpeg4v1",
        "msmpeg4v2", "msrle", "msvideo1", "mszh", "pam", "pbm",
    });
    // clang-format on
    return list;
}

// Rising whole numbers without a unit; the first-start value "360" is the second item.
const QStringList& Catalogue::videoBitrates() {
    static const QStringList list = listOf({"216", "360", "512", "768", "1000", "1200", "1500"});
    return list;
}

// Not sorted ("ac3" stands before "aac"), so look items up by text. The first-start value is
// "mp2", at index 4.
const QStringList& Catalogue::audioCodecs() {
    // clang-format off
    static const QStringList list = listOf({
        "ac3", "aac", "alac", "amr_nb", "mp2",
        "mp3", "mp3adu", "mp3on4", "mace3", "mace6",
        "interplay_dpcm", "pcm_alaw", "pcm_mulaw", "pcm_s16be", "pcm_s16le",
        "pcm_s8", "pcm_u16be", "pcm_u16le", "pcm_u8", "adpcm_4xm",
        "adpcm_adx", "adpcm_ct", "adpcm_ea", "adpcm_ima_dk3", "adpcm_ima_dk4",
        "adpcm_ima_qt", "adpcm_ima_smjpeg", "adpcm_ima_wav", "adpcm_ima_ws", "adpcm_ms",
        "adpcm_swf", "adpcm_xa", "real_144", "real_288", "roq_dpcm",
        "shorten", "sol_dpcm", "sonic", "wmav1", "wmav2",
        "ws_snd1", "xan_dpcm", "sonicls", "vmdaudio", "g726",
        "flac",
    });
    // clang-format on
    return list;
}

const QStringList& Catalogue::audioBitrates() {
    static const QStringList list = listOf({"48", "64", "80", "128", "192", "256", "384", "512"});
    return list;
}

const QStringList& Catalogue::sampleRates() {
    static const QStringList list = listOf({"8000", "22050", "44100", "48000"});
    return list;
}

// Runs from high to low, unlike the bitrates and sample rates. "29.97", the first-start value, is
// not a whole number and is written with a point, so reading an item as an integer would fail.
const QStringList& Catalogue::frameRates() {
    static const QStringList list = listOf({"30", "29.97", "25", "24", "11"});
    return list;
}

// Each item is width, a lower-case "x", then height, ordered by width alone: "368x208" follows
// "352x288" although it is less tall.
const QStringList& Catalogue::frameSizes() {
    static const QStringList list =
        listOf({"128x96", "176x144", "320x240", "352x288", "368x208", "640x480", "704x576",
                "800x600", "1024x768", "1408x1152"});
    return list;
}

const QStringList& Catalogue::extensions() {
    // Each carries its own dot: the mapping appends the extension to the name as it stands.
    // clang-format off
    static const QStringList list = listOf({
        ".3g2", ".3gp", ".aif", ".aifc", ".aiff", ".au", ".avi", ".snd", ".asf", ".cda",
        ".dvr-ms", ".dv", ".flv", ".ivf", ".mpg", ".mpeg", ".m1v", ".mp2", ".mp3", ".mp4",
        ".mpe", ".mpv2", ".m3u", ".mpa", ".mid", ".midi", ".mov", ".ogg", ".qt", ".ra",
        ".rm", ".ram", ".rmi", ".swf", ".wma", ".wmv", ".wm", ".wav", ".wmz", ".wms",
    });
    // clang-format on
    return list;
}

// Key and control numbers agree only for Op1 to Op8; Op9 and Op10 are the check boxes, Op11 and
// Op12 the option buttons, and Op13 goes back to a box, Combo9. Each box's value is an item of its
// own list, so renaming an item there means changing it here too. Of the two option buttons just
// Option2 starts as "True".
const QList<Catalogue::ControlDefault>& Catalogue::controlDefaults() {
    using K = ControlKind;
    static const QList<ControlDefault> table = {
        {QStringLiteral("Op1"), QStringLiteral("Combo1"), K::Box,
         QStringLiteral("AVI (MPEG4-XviD-Best Quality)")},
        {QStringLiteral("Op2"), QStringLiteral("Combo2"), K::Box, QStringLiteral("mpeg4")},
        {QStringLiteral("Op3"), QStringLiteral("Combo3"), K::Box, QStringLiteral("360")},
        {QStringLiteral("Op4"), QStringLiteral("Combo4"), K::Box, QStringLiteral("mp2")},
        {QStringLiteral("Op5"), QStringLiteral("Combo5"), K::Box, QStringLiteral("128")},
        {QStringLiteral("Op6"), QStringLiteral("Combo6"), K::Box, QStringLiteral("44100")},
        {QStringLiteral("Op7"), QStringLiteral("Combo7"), K::Box, QStringLiteral("29.97")},
        {QStringLiteral("Op8"), QStringLiteral("Combo8"), K::Box, QStringLiteral("320x240")},
        {QStringLiteral("Op9"), QStringLiteral("Check1"), K::CheckBox, QStringLiteral("0")},
        {QStringLiteral("Op10"), QStringLiteral("Check2"), K::CheckBox, QStringLiteral("0")},
        {QStringLiteral("Op11"), QStringLiteral("Option1"), K::OptionButton,
         QStringLiteral("False")},
        {QStringLiteral("Op12"), QStringLiteral("Option2"), K::OptionButton,
         QStringLiteral("True")},
        {QStringLiteral("Op13"), QStringLiteral("Combo9"), K::Box, QStringLiteral(".avi")},
    };
    return table;
}

// The same text as the Op13 row above, held as a separate literal, so the two must be changed
// together. The dot belongs to it: appended to "clip" it gives "clip.avi".
QString Catalogue::defaultExtension() {
    return QStringLiteral(".avi");
}

} // namespace clipvane
