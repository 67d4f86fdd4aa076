// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfileTable.h"

#include "engine/ConverterSettings.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/TodayProfiles.h"

#include <QHash>

namespace clipvane {

// Turns the profile text into a row of settings and writes that row into the converter's settings.
// rowFor builds the row from the custom boxes for the custom format, and otherwise looks the text
// up in a hash filled once from the constant table. apply then copies the listed assignments, so a
// setting the row leaves out keeps the value it had. The extension is not part of apply; the
// caller takes it from the row. targetNeedsFor works apart from the rows and matches the same
// profile names by their exact text.
bool ProfileRow::assigns(ProfileSetting setting) const {
    for (const ProfileAssignment& assignment : assignments)
        if (assignment.setting == setting)
            return true;
    return false;
}

// An empty result has three possible causes: the setting is not listed, it is one of the two
// booleans, or a custom box was empty. Use assigns() to tell whether it is listed. If a setting
// were listed twice, the first value would be returned here, while apply would end with the last.
QString ProfileRow::valueOf(ProfileSetting setting) const {
    for (const ProfileAssignment& assignment : assignments)
        if (assignment.setting == setting)
            return assignment.value;
    return {};
}

namespace {

// One line of the named-profile table; a null pointer means "not assigned".
struct NamedProfile {
    // The key that rowFor finds the row by, compared exactly. targetNeedsFor repeats five of these
    // names as literals, so a renamed row must be renamed there too. The table fills the fields by
    // position, and most neighbours share one type, so the compiler would not notice two swapped
    // columns.
    const char* name;
    // Written with its dot. Unlike the other texts it is copied without a null check, as a row has
    // to say what it writes.
    const char* extension;
    const char* forceFormat;
    const char* videoCodec;
    const char* videoSize;
    const char* aspectRatio;
    const char* frameRate;
    const char* videoBitrate;
    // For this flag and the next, false means "not assigned": the converter's own flag is left as
    // it is, not switched off.
    bool sameQuality;
    bool deInterlace;
    const char* audioCodec;
    const char* audioChannels;
    const char* audioBitrate;
    const char* audioSamples;
    // Filled by the two mobile phone rows, 3GP and 3G2, and null in the others.
    const char* bitrateTolerance;
    // This field and the three after it are filled together, by the two h264 rows, and are null in
    // the others.
    const char* gopSize;
    const char* quantiserScale;
    const char* maxBitrate;
    const char* bufferSize;
};

// Stands for an empty cell and keeps the columns narrow. It has to be null and not "": rowOf skips
// null, but an empty text would be assigned and would wipe the converter's value.
constexpr const char* no = nullptr;

// The iPOD Video, iPOD Video2 and iPhone rows write ".mp4": an MPEG program stream
// cannot carry their AAC audio, and these players take MPEG-4 files.
// "WAVE Sound (WAV)" really uses 41000 Hz.
// clang-format off
constexpr NamedProfile kNamedProfiles[] = {
//   name                                ext      -f     vcodec        size       aspect -r       -b     sameq  deint  acodec       -ac  -ab    -ar      -bt   -g     -qscale -maxrate -bufsize
    {"AVI (MPEG4-DivX-Compatible)",      ".avi",  no,    "mpeg4",      "320x240", no,    "29.97", "360",  true,  true,  no,          "2", "48",  "22050", no,   no,    no,     no,     no},
    {"AVI (MPEG4-DivX-Best Quality)",    ".avi",  no,    "mpeg4",      "320x240", no,    "29.97", "360",  true,  true,  no,          "2", no,    no,      no,   no,    no,     no,     no},
    {"AVI (MPEG4-XviD-Compatible)",      ".avi",  no,    "xvid",       "320x240", no,    "29.97", "360",  true,  true,  no,          "2", "48",  "22050", no,   no,    no,     no,     no},
    {"AVI (MPEG4-XviD-Best Quality)",    ".avi",  no,    "xvid",       "320x240", no,    "29.97", "360",  true,  true,  no,          "2", no,    no,      no,   no,    no,     no,     no},
    {"Animated GIF (64x48) GIF",         ".gif",  "gif", no,           "64x48",   no,    no,      no,     false, false, no,          no,  no,    no,      no,   no,    no,     no,     no},
    {"Animated GIF (160x120) GIF",       ".gif",  "gif", no,           "160x120", no,    no,      no,     false, false, no,          no,  no,    no,      no,   no,    no,     no,     no},
    {"Animated GIF (320x240) GIF",       ".gif",  "gif", no,           "320x240", no,    no,      no,     false, false, no,          no,  no,    no,      no,   no,    no,     no,     no},
    {"Animated GIF (Same as Input) GIF", ".gif",  "gif", no,           no,        no,    no,      no,     false, false, no,          no,  no,    no,      no,   no,    no,     no,     no},
    {"iPOD Video (320x240) MPEG4",       ".mp4",  no,    "mpeg4",      "320x240", "4:3", no,      "512",  false, false, "aac",       "2", "64",  "44100", no,   no,    no,     no,     no},
    {"iPOD Video2 (640x480) MPEG4",      ".mp4",  no,    "mpeg4",      "640x480", "4:3", no,      "1200", false, false, "aac",       "2", "80",  "44100", no,   no,    no,     no,     no},
    {"iPhone Video",                     ".mp4",  no,    "mpeg4",      "320x240", "4:3", no,      "1200", false, false, "aac",       "2", "80",  "44100", no,   no,    no,     no,     no},
    {"iPOD Nano (MP3)",                  ".mp3",  no,    no,           no,        no,    no,      no,     false, false, "mp3",       no,  no,    no,      no,   no,    no,     no,     no},
    {"iPOD Mini (MP3)",                  ".mp3",  no,    no,           no,        no,    no,      no,     false, false, "mp3",       no,  no,    no,      no,   no,    no,     no,     no},
    {"iPOD Shuffle (MP3)",               ".mp3",  no,    no,           no,        no,    no,      no,     false, false, "mp3",       no,  no,    no,      no,   no,    no,     no,     no},
    {"MPEG (Max Compatible)",            ".mpg",  no,    "mpeg1video", no,        no,    "29.97", no,     true,  true,  no,          "2", no,    "44100", no,   no,    no,     no,     no},
    {"MPEG (Best Quality)",              ".mpg",  no,    "mpeg1video", no,        no,    "29.97", no,     true,  true,  no,          "2", no,    no,      no,   no,    no,     no,     no},
    {"WMV(WindowsMedia-Compatible)",     ".wmv",  no,    "wmv2",       no,        no,    no,      no,     true,  true,  no,          "2", no,    "44100", no,   no,    no,     no,     no},
    {"WMV(WindowsMedia-Best Quality)",   ".wmv",  no,    "wmv2",       no,        no,    no,      no,     true,  true,  no,          "2", no,    no,      no,   no,    no,     no,     no},
    {"RM (RealONE/RealPlayer)",          ".rm",   no,    "rv20",       no,        no,    no,      no,     true,  true,  no,          "2", no,    "44100", no,   no,    no,     no,     no},
    {"QuickTime MOV",                    ".mov",  no,    no,           "320x240", no,    "29.97", "360",  true,  true,  "aac",       "2", "48",  "44100", no,   no,    no,     no,     no},
    {"FLV (Flash Live Video)",           ".flv",  no,    "h263",       "352x288", no,    "25",    "360",  false, false, "mp3",       "1", "64",  "22050", no,   no,    no,     no,     no},
    {"Sony PSP (Normal)",                ".avi",  no,    "xvid",       "368x208", no,    "29.97", "512",  false, false, "aac",       "2", "64",  "24000", no,   no,    no,     no,     no},
    {"Sony PSP (Excellent Quality)",     ".avi",  no,    "xvid",       "368x208", no,    "29.97", "768",  false, false, "aac",       "2", "64",  "24000", no,   no,    no,     no,     no},
    {"Sony PSP (Minimal Size)",          ".avi",  no,    "xvid",       "160x112", no,    "29.97", "216",  false, false, "aac",       "2", "64",  "24000", no,   no,    no,     no,     no},
    {"Sony PSP (PSP AVC)",               ".avi",  no,    "h264",       "368x208", no,    "29.97", "400",  false, false, "aac",       "2", "128", "48000", no,   "250", "25",   "1500",  "128"},
    {"Zune MPEG-4 Video",                ".mp4",  no,    "mpeg4",      "320x240", no,    "29.97", "1500", false, false, "aac",       "2", "128", "48000", no,   no,    no,     no,     no},
    {"Zune MPEG-4 AVC",                  ".avi",  no,    "h264",       "320x240", no,    "29.97", "1500", false, false, "aac",       "2", "64",  "48000", no,   "250", "25",   "1500",  "128"},
    {"Zune WMV",                         ".wmv",  no,    "wmv2",       "320x240", no,    "29.97", "1500", false, false, "mp3",       "2", "128", "48000", no,   no,    no,     no,     no},
    {"3GP (for Mobile)",                 ".3gp",  no,    "h263",       "176x144", no,    "11",    "120",  false, false, "amr_nb",    "1", "48",  "8000",  "60", no,    no,     no,     no},
    {"3G2 (for Mobile)",                 ".3g2",  no,    "mpeg4",      "176x144", no,    "11",    "120",  false, false, "amr_nb",    "1", "48",  "8000",  "60", no,    no,     no,     no},
    {"WAVE Sound (WAV)",                 ".wav",  "wav", no,           no,        no,    no,      no,     false, false, "pcm_s16le", "2", "128", "41000", no,   no,    no,     no,     no},
    {"MP3 Sound (MP3)",                  ".mp3",  "mp3", no,           no,        no,    no,      no,     false, false, "mp3",       "2", "128", "44100", no,   no,    no,     no,     no},
};
// clang-format on

ProfileRow rowOf(const NamedProfile& profile) {
    // Turns the table's columns into a list holding just the filled ones. "Animated GIF (64x48)
    // GIF" ends with two assignments, ForceFormat "gif" and VideoSize "64x48"; its null cells and
    // false flags leave no trace.
    ProfileRow row;
    row.extension = QString::fromUtf8(profile.extension);
    auto text = [&row](ProfileSetting setting, const char* value) {
        if (value)
            row.assignments.append({setting, QString::fromUtf8(value)});
    };
    // The entry's presence is the whole message, so its value stays empty. Nothing is added for
    // false, because apply has no way to switch a flag off.
    auto flag = [&row](ProfileSetting setting, bool on) {
        if (on)
            row.assignments.append({setting, {}});
    };
    // A new column needs a line in this list, or its cells are silently ignored. The order does
    // not change what apply does, since a setting appears once at most, but it does count when two
    // rows are compared with ==, which compares the lists item by item. For "3GP (for Mobile)" the
    // calls leave nine assignments, from VideoCodec "h263" to VideoBitrateTolerance "60".
    text(ProfileSetting::ForceFormat, profile.forceFormat);
    text(ProfileSetting::VideoCodec, profile.videoCodec);
    text(ProfileSetting::VideoSize, profile.videoSize);
    text(ProfileSetting::VideoAspectRatio, profile.aspectRatio);
    text(ProfileSetting::VideoFrameRate, profile.frameRate);
    text(ProfileSetting::VideoBitrate, profile.videoBitrate);
    flag(ProfileSetting::SameQuality, profile.sameQuality);
    flag(ProfileSetting::DeInterlace, profile.deInterlace);
    text(ProfileSetting::AudioCodec, profile.audioCodec);
    text(ProfileSetting::AudioChannels, profile.audioChannels);
    text(ProfileSetting::AudioBitrate, profile.audioBitrate);
    text(ProfileSetting::AudioSamples, profile.audioSamples);
    text(ProfileSetting::VideoBitrateTolerance, profile.bitrateTolerance);
    text(ProfileSetting::GroupOfPictureSize, profile.gopSize);
    text(ProfileSetting::VideoQuantiserScale, profile.quantiserScale);
    text(ProfileSetting::MaxVideoBitrate, profile.maxBitrate);
    text(ProfileSetting::RateControlBuffer, profile.bufferSize);
    return row;
}

// The hash is built on the first call and kept until the program ends, so the returned reference
// stays valid. The language makes this first build happen once even when several threads arrive
// together.
const QHash<QString, ProfileRow>& namedRows() {
    static const QHash<QString, ProfileRow> rows = [] {
        QHash<QString, ProfileRow> result;
        // insert replaces an entry with the same key, so of two rows with one name the later would
        // win without a word. Names in the table must therefore differ.
        for (const NamedProfile& profile : kNamedProfiles)
            result.insert(QString::fromUtf8(profile.name), rowOf(profile));
        return result;
    }();
    return rows;
}

// The custom boxes' texts are assigned even when empty: an empty setting is simply left
// off the command line.
ProfileRow customRow(const ProfileFormValues& values) {
    ProfileRow row;
    // Taken as typed: no dot is added, whereas the table's extensions carry theirs.
    row.extension = values.Combo9;
    // These five are listed whatever the boxes hold, so apply overwrites the converter's values
    // with them. With Combo8 "640x480" and Combo3 empty, VideoSize becomes "640x480" and
    // VideoBitrate becomes empty, even if it held "360" before. Aspect ratio, forced format, bit
    // rate tolerance and the rate control settings have no box and keep what the converter holds.
    row.assignments = {
        {ProfileSetting::VideoSize, values.Combo8},
        {ProfileSetting::VideoFrameRate, values.Combo7},
        {ProfileSetting::VideoBitrate, values.Combo3},
        {ProfileSetting::VideoCodec, values.Combo2},
        {ProfileSetting::AudioCodec, values.Combo4},
    };
    // Mono wins if both are set. With neither, the channel count is not listed at all, so the
    // converter's value stays; this differs from an empty text box, which clears its setting.
    if (values.Option1)
        row.assignments.append({ProfileSetting::AudioChannels, QStringLiteral("1")});
    else if (values.Option2)
        row.assignments.append({ProfileSetting::AudioChannels, QStringLiteral("2")});
    row.assignments.append({ProfileSetting::AudioBitrate, values.Combo5});
    row.assignments.append({ProfileSetting::AudioSamples, values.Combo6});
    // As in rowOf, a clear box adds nothing and so cannot switch off a flag the converter already
    // has on.
    if (values.Check1)
        row.assignments.append({ProfileSetting::SameQuality, {}});
    if (values.Check2)
        row.assignments.append({ProfileSetting::DeInterlace, {}});
    return row;
}

} // namespace

std::optional<ProfileRow> ProfileTable::rowFor(const QString& profile,
                                               const ProfileFormValues& values) {
    if (profile == Catalogue::customFormat())
        return customRow(values);
    if (const TodayProfile* today = TodayProfiles::find(profile))
        return today->row;
    const auto& rows = namedRows();
    const auto found = rows.constFind(profile);
    if (found == rows.constEnd())
        return std::nullopt;
    return *found;
}

// Adds the row on top of what settings already holds and resets nothing first. If "Sony PSP (PSP
// AVC)" and then "MP3 Sound (MP3)" are applied to one object, GroupOfPictureSize is still "250"
// afterwards, because the second row does not list it. Start from fresh settings when an earlier
// profile must not show through.
void ProfileTable::apply(const ProfileRow& row, ConverterSettings& settings) {
    for (const ProfileAssignment& a : row.assignments) {
        // There is no default branch, so a compiler that warns about unhandled enumerators can
        // point out a new ProfileSetting that lacks a case. Without its case, such an assignment
        // would be skipped silently.
        switch (a.setting) {
        case ProfileSetting::VideoBitrate:
            settings.VideoBitrate = a.value;
            break;
        case ProfileSetting::VideoFrameRate:
            settings.VideoFrameRate = a.value;
            break;
        case ProfileSetting::VideoSize:
            settings.VideoSize = a.value;
            break;
        case ProfileSetting::VideoCodec:
            settings.VideoCodec = a.value;
            break;
        case ProfileSetting::VideoAspectRatio:
            settings.VideoAspectRatio = a.value;
            break;
        case ProfileSetting::VideoBitrateTolerance:
            settings.VideoBitrateTolerance = a.value;
            break;
        case ProfileSetting::ForceFormat:
            settings.ForceFormat = a.value;
            break;
        case ProfileSetting::RateControlBuffer:
            settings.RateControlBuffer = a.value;
            break;
        case ProfileSetting::GroupOfPictureSize:
            settings.GroupOfPictureSize = a.value;
            break;
        case ProfileSetting::VideoQuantiserScale:
            settings.VideoQuantiserScale = a.value;
            break;
        case ProfileSetting::MaxVideoBitrate:
            settings.MaxVideoBitrate = a.value;
            break;
        // The value is not looked at here or in the next case; being listed is enough to switch
        // the flag on.
        case ProfileSetting::DeInterlace:
            settings.DeInterlace = true;
            break;
        case ProfileSetting::SameQuality:
            settings.SameQuality = true;
            break;
        case ProfileSetting::AudioCodec:
            settings.AudioCodec = a.value;
            break;
        case ProfileSetting::AudioBitrate:
            settings.AudioBitrate = a.value;
            break;
        case ProfileSetting::AudioSamples:
            settings.AudioSamples = a.value;
            break;
        case ProfileSetting::AudioChannels:
            settings.AudioChannels = a.value;
            break;
        }
    }
}

TargetNeeds ProfileTable::targetNeedsFor(const QString& profile, const ProfileFormValues& values) {
    if (profile == Catalogue::customFormat() && !values.BasedOn.isEmpty())
        return targetNeedsFor(values.BasedOn);
    return targetNeedsFor(profile);
}

ProfileFormValues ProfileTable::boxesFor(const QString& profile, ProfileFormValues values) {
    const TodayProfile* today = TodayProfiles::find(profile);
    if (!today)
        return values;
    const ProfileRow& row = today->row;
    values.Combo2 = row.valueOf(ProfileSetting::VideoCodec);
    values.Combo3 = row.valueOf(ProfileSetting::VideoBitrate);
    values.Combo4 = row.valueOf(ProfileSetting::AudioCodec);
    values.Combo5 = row.valueOf(ProfileSetting::AudioBitrate);
    values.Combo6 = row.valueOf(ProfileSetting::AudioSamples);
    values.Combo7 = row.valueOf(ProfileSetting::VideoFrameRate);
    values.Combo8 = row.valueOf(ProfileSetting::VideoSize);
    values.Combo9 = row.extension;
    const QString channels = row.valueOf(ProfileSetting::AudioChannels);
    values.Option1 = channels == QLatin1String("1");
    values.Option2 = channels == QLatin1String("2");
    values.Check1 = row.assigns(ProfileSetting::SameQuality);
    values.Check2 = row.assigns(ProfileSetting::DeInterlace);
    values.BasedOn = profile;
    return values;
}

TargetNeeds ProfileTable::targetNeedsFor(const QString& profile) {
    if (const TodayProfile* today = TodayProfiles::find(profile))
        return today->needs;
    TargetNeeds needs;
    // The catalogue's fixed rates are what its devices play at most: a slower source
    // keeps its own (the custom boxes' rate is the user's own choice and stands).
    needs.rateIsCeiling = profile != Catalogue::customFormat();
    // x264 picks High by itself; the PSP decodes Main up to level 3.0 and the Zune
    // Baseline up to 3.0, so their files say so and stay inside those limits.
    if (profile == QLatin1String("Sony PSP (PSP AVC)"))
        needs.switches = {QStringLiteral("-profile:v"), QStringLiteral("main"),
                          QStringLiteral("-level:v"), QStringLiteral("3.0")};
    if (profile == QLatin1String("Zune MPEG-4 AVC"))
        needs.switches = {QStringLiteral("-profile:v"), QStringLiteral("baseline"),
                          QStringLiteral("-level:v"), QStringLiteral("3.0")};
    // The iPod and iPhone profiles keep the source's rate, and those players decode
    // MPEG-4 video at 30 pictures a second at most.
    if (profile == QLatin1String("iPOD Video (320x240) MPEG4") ||
        profile == QLatin1String("iPOD Video2 (640x480) MPEG4") ||
        profile == QLatin1String("iPhone Video"))
        needs.highestFrameRate = 30;
    return needs;
}

} // namespace clipvane
