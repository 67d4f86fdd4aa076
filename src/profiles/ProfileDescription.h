// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

struct ProfileFormValues;

// What a profile makes, in one line for the user: container, video codec, size and frame
// rate, sound codec and rate, e.g. "Makes .avi files: MPEG-4 (XviD) video 320x240 at
// 29.97 a second, 360 kb/s; MP3 sound 48 kb/s, 22.05 kHz stereo". For "Custom Format" it
// follows the custom boxes in values. The same text is the profile box item's tooltip
// and the --list-profiles --verbose line. Empty for an unknown profile.
class ProfileDescription {
public:
    static QString of(const QString& profile, const ProfileFormValues& values);
};

} // namespace clipvane
