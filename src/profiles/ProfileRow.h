// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace clipvane {

// The converter settings a profile may assign (source and destination are the mapping's
// own business, and the target format and FourCC tags are never set by a profile).
enum class ProfileSetting {
    VideoBitrate,
    VideoFrameRate,
    VideoSize,
    VideoCodec,
    VideoAspectRatio,
    VideoBitrateTolerance,
    ForceFormat,
    RateControlBuffer,
    GroupOfPictureSize,
    VideoQuantiserScale,
    MaxVideoBitrate,
    DeInterlace, // boolean: only ever switched on
    SameQuality, // boolean: only ever switched on
    AudioCodec,
    AudioBitrate,
    AudioSamples,
    AudioChannels,
};

struct ProfileAssignment {
    ProfileSetting setting;
    QString value; // ignored for the two booleans

    bool operator==(const ProfileAssignment&) const = default;
};

// What one profile does: the output extension and the settings it assigns. A setting
// that is not listed keeps whatever the converter holds.
struct ProfileRow {
    QString extension;
    QList<ProfileAssignment> assignments;

    bool assigns(ProfileSetting setting) const;
    QString valueOf(ProfileSetting setting) const; // empty when not assigned

    bool operator==(const ProfileRow&) const = default;
};

} // namespace clipvane
