// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

struct ProfileFormValues;
struct ProfileRow;
struct TargetNeeds;

// What a profile's results really hold, as the carried FFmpeg writes them: the encoders
// it names in the old switch dialect turned into the carried FFmpeg's ("xvid" is
// libxvid), and where the profile names none, the ones the container writes by default.
struct ProfileOutput {
    QString extension;        // as the result name ends, with its dot; may be empty
    QString refusal;          // why the carried FFmpeg cannot write such a result; empty if it can
    bool gif = false;         // an animated GIF: pictures only, at the GIF's own rate
    bool soundOnly = false;   // a sound format: the pictures stay out
    QString videoEncoder;     // the encoder's name ("libxvid", "wmv2"); empty: no video
    QString audioEncoder;     // "libmp3lame", "pcm_s16le"; empty: no sound
    bool videoCopied = false; // "copy": the source's stream as it is
    bool audioCopied = false;
    // The row's texts for the picture and the sound; empty where the row leaves a value to
    // the source or to the encoder.
    QString size;         // "320x240"
    QString aspectRatio;  // the frame\'s shape as shown, "4:3"
    QString frameRate;    // "29.97"
    QString videoBitrate; // kbit/s, as the row gives it
    QString audioBitrate; // kbit/s
    QString sampleRate;   // Hz
    QString channels;     // "1", "2"
    // The encoder honours the same-quality switch: its fixed fine quantiser replaces the
    // bit rate (FFmpeg's own encoders and XviD; x264 keeps to its bit rate).
    bool bestQuality = false;
};

// What a profile makes, in one line for the user: container, video codec, size and frame
// rate, sound codec and rate, e.g. "Makes .avi files: MPEG-4 (XviD) video 320x240 at
// 29.97 a second, 360 kb/s; MP3 sound 48 kb/s, 22.05 kHz stereo". For "Custom Format" it
// follows the custom boxes in values. The same text is the profile box item's tooltip
// and the --list-profiles --verbose line. Empty for an unknown profile.
//
// A profile that leaves a codec to its container ("AVI (MPEG4-DivX-Best Quality)", a
// custom format with an empty codec box) asks FFmpeg's libraries for the container's
// default, which opens them on the first call: build a tooltip when it is shown, not the
// texts of every profile while the window starts.
class ProfileDescription {
public:
    static QString of(const QString& profile, const ProfileFormValues& values);

    // The same for a profile's row and its target's needs (a preset: its custom row).
    static QString ofRow(const ProfileRow& row, const TargetNeeds& needs);

    // What results of that row hold (see ProfileOutput).
    static ProfileOutput outputOf(const ProfileRow& row);

    // "MPEG-4 (XviD)", "Windows Media 8", "MP3", "AMR-NB": the name people know an
    // encoder of the carried FFmpeg by; FFmpeg's own long name for one not listed.
    static QString videoCodecName(const QString& encoder);
    static QString soundCodecName(const QString& encoder);
};

} // namespace clipvane
