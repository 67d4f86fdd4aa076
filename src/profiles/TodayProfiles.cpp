// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/TodayProfiles.h"

#include <QHash>

namespace clipvane {

namespace {

QStringList words(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromLatin1(item));
    return list;
}

ProfileRow rowOf(const char* extension, std::initializer_list<ProfileAssignment> assignments) {
    ProfileRow row;
    row.extension = QString::fromLatin1(extension);
    row.assignments = assignments;
    return row;
}

ProfileAssignment set(ProfileSetting setting, const char* value) {
    return {setting, QString::fromLatin1(value)};
}

// H.264 High at constant quality. Level 4.1 is what TVs, phones and browsers decode in
// hardware up to 1080p at 30 pictures a second, 4.2 the same up to 60; the VBV bounds
// keep the stream inside the level's rate whatever the picture (the Main profile's
// figures, which High's include).
TargetNeeds h264Needs(int width, int height, double highestRate) {
    TargetNeeds needs;
    needs.switches = words({"-preset", "fast", "-crf", "22", "-profile:v", "high", "-maxrate:v",
                            "50000k", "-bufsize:v", "62500k", "-movflags", "+faststart"});
    needs.largestWidth = width;
    needs.largestHeight = height;
    needs.turnsForPortrait = true;
    needs.highestFrameRate = highestRate;
    needs.halvesFrameRate = true;
    needs.switchesUpTo30 = words({"-level:v", "4.1"});
    needs.switchesAbove30 = words({"-level:v", "4.2"});
    needs.picturePerField = true;
    return needs;
}

QList<TodayProfile> makeAll() {
    using S = ProfileSetting;
    QList<TodayProfile> all;
    const ProfileRow h264Row = rowOf(
        ".mp4", {set(S::VideoCodec, "h264"), set(S::AudioCodec, "aac"), set(S::AudioBitrate, "160"),
                 set(S::AudioSamples, "48000"), set(S::AudioChannels, "2")});

    all.append({QStringLiteral("MP4 H.264 (plays everywhere)"), h264Row, h264Needs(1920, 1080, 60),
                QStringLiteral("Makes .mp4 files: H.264 High video at the source's size up to "
                               "1920x1080 and its frame rate up to 60 a second, by quality; "
                               "AAC sound 160 kb/s, 48 kHz stereo; plays while it loads")});

    all.append({QStringLiteral("MP4 H.264 720p"), h264Row, h264Needs(1280, 720, 60),
                QStringLiteral("Makes .mp4 files: H.264 High video at the source's size up to "
                               "1280x720 and its frame rate up to 60 a second, by quality; "
                               "AAC sound 160 kb/s, 48 kHz stereo; plays while it loads")});

    {
        TargetNeeds needs = h264Needs(854, 480, 30);
        // Level 3.1 covers 854x480 at 30 pictures a second; its rate bounds keep a small
        // file small.
        needs.switches = words({"-preset", "fast", "-crf", "23", "-profile:v", "high", "-maxrate:v",
                                "14000k", "-bufsize:v", "14000k", "-movflags", "+faststart"});
        needs.switchesUpTo30 = words({"-level:v", "3.1"});
        needs.switchesAbove30 = needs.switchesUpTo30;
        const ProfileRow row =
            rowOf(".mp4", {set(S::VideoCodec, "h264"), set(S::AudioCodec, "aac"),
                           set(S::AudioBitrate, "128"), set(S::AudioSamples, "48000"),
                           set(S::AudioChannels, "2")});
        all.append({QStringLiteral("MP4 H.264 480p (small)"), row, needs,
                    QStringLiteral("Makes .mp4 files: H.264 High video at the source's size up "
                                   "to 854x480 and its frame rate up to 30 a second, by "
                                   "quality; AAC sound 128 kb/s, 48 kHz stereo; for mail and "
                                   "chat")});
    }

    {
        // x265 writes Main for 8-bit pictures and Main 10 for 10-bit ones by itself; the
        // hvc1 tag is the one Apple's players and browsers require of H.265 in MP4.
        TargetNeeds needs;
        needs.switches = words({"-preset", "fast", "-crf", "26", "-tag:v", "hvc1", "-x265-params",
                                "log-level=error", "-movflags", "+faststart"});
        needs.largestWidth = 3840;
        needs.largestHeight = 2160;
        needs.turnsForPortrait = true;
        needs.keepsHdr = true;
        needs.deepPixelFormat = QStringLiteral("yuv420p10le");
        needs.picturePerField = true;
        const ProfileRow row =
            rowOf(".mp4", {set(S::VideoCodec, "libx265"), set(S::AudioCodec, "aac"),
                           set(S::AudioBitrate, "160"), set(S::AudioSamples, "48000"),
                           set(S::AudioChannels, "2")});
        all.append({QStringLiteral("MP4 H.265 (half the size)"), row, needs,
                    QStringLiteral("Makes .mp4 files: H.265 video at the source's size up to "
                                   "3840x2160 and its frame rate, by quality, 10-bit and HDR "
                                   "kept; AAC sound 160 kb/s, 48 kHz stereo")});
    }

    {
        TargetNeeds needs;
        needs.switches = words({"-crf", "32", "-b:v", "0", "-profile:v", "0", "-deadline", "good",
                                "-cpu-used", "4", "-row-mt", "1"});
        needs.largestWidth = 1920;
        needs.largestHeight = 1080;
        needs.turnsForPortrait = true;
        needs.highestFrameRate = 60;
        needs.halvesFrameRate = true;
        needs.picturePerField = true;
        const ProfileRow row =
            rowOf(".webm", {set(S::VideoCodec, "libvpx-vp9"), set(S::AudioCodec, "libopus"),
                            set(S::AudioBitrate, "128"), set(S::AudioChannels, "2")});
        all.append({QStringLiteral("WebM VP9 (for the web)"), row, needs,
                    QStringLiteral("Makes .webm files: VP9 video at the source's size up to "
                                   "1920x1080 and its frame rate up to 60 a second, by "
                                   "quality; Opus sound 128 kb/s, 48 kHz stereo; subtitles as "
                                   "WebVTT")});
    }

    {
        TargetNeeds needs;
        needs.switches = words({"-crf", "35", "-preset", "8"});
        needs.largestWidth = 3840;
        needs.largestHeight = 2160;
        needs.turnsForPortrait = true;
        needs.pixelFormat = QStringLiteral("yuv420p10le");
        needs.keepsHdr = true;
        needs.deepPixelFormat = QStringLiteral("yuv420p10le");
        needs.everySoundTrack = true;
        needs.keepsChannels = true;
        needs.picturePerField = true;
        const ProfileRow row =
            rowOf(".mkv", {set(S::VideoCodec, "libsvtav1"), set(S::AudioCodec, "libopus")});
        all.append({QStringLiteral("MKV AV1 (smallest)"), row, needs,
                    QStringLiteral("Makes .mkv files: AV1 10-bit video at the source's size up "
                                   "to 3840x2160 and its frame rate, by quality, HDR kept; Opus "
                                   "sound, every track with its channels; every text subtitle "
                                   "and the chapters")});
    }

    {
        // ProRes 422 HQ: every frame stands on its own, which editing programs cut at.
        TargetNeeds needs;
        needs.switches = words({"-profile:v", "3", "-vendor", "apl0"});
        needs.pixelFormat = QStringLiteral("yuv422p10le");
        needs.keepsHdr = true;
        needs.deepPixelFormat = QStringLiteral("yuv422p10le");
        needs.keepsChannels = true;
        needs.picturePerField = true;
        const ProfileRow row =
            rowOf(".mov", {set(S::VideoCodec, "prores_ks"), set(S::AudioCodec, "pcm_s24le")});
        all.append({QStringLiteral("MOV ProRes 422 (for editing)"), row, needs,
                    QStringLiteral("Makes .mov files: ProRes 422 HQ video, 10-bit 4:2:2, at the "
                                   "source's size and frame rate, every frame a key frame; PCM "
                                   "sound 24-bit, the source's rate and channels")});
    }

    {
        TargetNeeds needs;
        needs.switches = words({"-movflags", "+faststart"});
        needs.keepsCoverPicture = true;
        const ProfileRow row =
            rowOf(".m4a", {set(S::AudioCodec, "aac"), set(S::AudioBitrate, "192"),
                           set(S::AudioChannels, "2")});
        all.append({QStringLiteral("M4A AAC sound"), row, needs,
                    QStringLiteral("Makes .m4a files: AAC sound 192 kb/s stereo at the source's "
                                   "rate; tags and cover picture kept")});
    }

    {
        // LAME's VBR quality 2 averages about 190 kb/s; ID3v2.3 is the tag version every
        // player reads.
        TargetNeeds needs;
        needs.switches = words({"-q:a", "2", "-id3v2_version", "3"});
        needs.keepsCoverPicture = true;
        const ProfileRow row = rowOf(".mp3", {set(S::AudioCodec, "libmp3lame")});
        all.append({QStringLiteral("MP3 sound (high quality)"), row, needs,
                    QStringLiteral("Makes .mp3 files: MP3 sound by quality, about 190 kb/s, at "
                                   "the source's rate; tags and cover picture kept")});
    }

    {
        // Ogg holds no cover picture: the pictures stay out.
        TargetNeeds needs;
        needs.switches = words({"-vn"});
        const ProfileRow row =
            rowOf(".opus", {set(S::AudioCodec, "libopus"), set(S::AudioBitrate, "128"),
                            set(S::AudioChannels, "2")});
        all.append({QStringLiteral("Opus sound"), row, needs,
                    QStringLiteral("Makes .opus files: Opus sound 128 kb/s, 48 kHz stereo; tags "
                                   "kept")});
    }

    {
        TargetNeeds needs;
        needs.keepsChannels = true;
        needs.keepsCoverPicture = true;
        const ProfileRow row = rowOf(".flac", {set(S::AudioCodec, "flac")});
        all.append({QStringLiteral("FLAC sound (lossless)"), row, needs,
                    QStringLiteral("Makes .flac files: FLAC sound, lossless, at the source's rate "
                                   "and channels and up to 24 bits; tags kept")});
    }

    {
        TargetNeeds needs;
        needs.largestWidth = 480;
        needs.gifFrameRate = 15;
        const ProfileRow row = rowOf(".gif", {});
        all.append({QStringLiteral("GIF for sharing"), row, needs,
                    QStringLiteral("Makes .gif files: the source's pictures at most 480 pixels "
                                   "wide and 15 a second, one palette made for the clip, "
                                   "looping; no sound")});
    }
    return all;
}

} // namespace

const QList<TodayProfile>& TodayProfiles::all() {
    static const QList<TodayProfile> profiles = makeAll();
    return profiles;
}

const QStringList& TodayProfiles::names() {
    static const QStringList list = [] {
        QStringList names;
        for (const TodayProfile& profile : all())
            names.append(profile.name);
        return names;
    }();
    return list;
}

const TodayProfile* TodayProfiles::find(const QString& name) {
    for (const TodayProfile& profile : all())
        if (profile.name == name)
            return &profile;
    return nullptr;
}

} // namespace clipvane
