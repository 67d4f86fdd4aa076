// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/OutputFormat.h"

#include <QString>
#include <QStringList>

namespace clipvane {

struct MediaFacts;

// The 22 settings of one conversion, in the order their switches are written.
struct ConverterSettings {
    QString SourceFile;
    QString DestFile;
    QString VideoBitrate;
    QString VideoFrameRate;
    QString VideoSize;
    QString VideoCodec;
    QString VideoFourCCTag;
    QString VideoAspectRatio;
    QString VideoBitrateTolerance;
    QString ForceFormat;
    QString TargetFormat;
    QString RateControlBuffer;
    QString GroupOfPictureSize;
    QString VideoQuantiserScale;
    QString MaxVideoBitrate;
    bool DeInterlace = false;
    bool SameQuality = false;
    QString AudioCodec;
    QString AudioFourCCTag;
    QString AudioBitrate;
    QString AudioSamples;
    QString AudioChannels;

    bool operator==(const ConverterSettings&) const = default;
};

// The encoder of the carried FFmpeg that a video codec name of the old switch dialect
// stands for ("xvid" is libxvid, "h264" libx264, "h263" into FLV is Sorenson's variant);
// other names are the same in both.
QString VideoEncoderFor(const QString& codec, const QString& destFile);

// The command line text, character for character as the component documents it.
QString BuildCommandLine(const ConverterSettings& settings, bool overWrite,
                         const QString& shortTranscoderPath);

// Where the transcoder writes when that is not the destination's name: a descriptor
// reserved for it (/proc/self/fd/N), with the muxer chosen from the destination's name.
struct WriteTarget {
    QString path;
    OutputFormat format;
};

// What a profile's target device needs whatever the source, beyond the profile's own
// switches.
struct TargetNeeds {
    // Written after the settings' own: the H.264 profile and level the device decodes.
    QStringList switches;
    // The most pictures a second the device plays, for a profile that keeps the source's
    // rate; 0: no limit.
    double highestFrameRate = 0;
    // A faster source is brought to half its rate, then half again, until it is within
    // the highest rate (120 to 60, 50 to 25), rather than to every n-th picture.
    bool halvesFrameRate = false;

    // The largest picture the target takes, for a profile that keeps the source's size: a
    // larger one is brought down inside it, its shape kept, and a smaller one is never
    // enlarged. 0: no bound on that side. With turnsForPortrait, a standing picture is
    // held to the frame turned (1080x1920 inside 1920x1080).
    int largestWidth = 0;
    int largestHeight = 0;
    bool turnsForPortrait = false;

    // The pixel format the result is always written in (10-bit AV1, 4:2:2 ProRes); empty:
    // 8-bit 4:2:0 where the encoder takes it.
    QString pixelFormat;
    // A source of more than 8 bits or with HDR keeps its depth, its HDR transfer and its
    // colour tags: it is written in deepPixelFormat (when given) followed by deepSwitches
    // rather than tone-mapped to 8-bit SDR.
    bool keepsHdr = false;
    QString deepPixelFormat;
    QStringList deepSwitches;

    // Written after the switches above, by the result's frame rate: up to 30 pictures a
    // second, and above (H.264 levels).
    QStringList switchesUpTo30;
    QStringList switchesAbove30;

    // A sound track of more than two channels keeps them (5.1 stays 5.1) rather than
    // being mixed to stereo.
    bool keepsChannels = false;
    // Every sound track of the source, the one it marks default first (and marked
    // default in the result), rather than only that one.
    bool everySoundTrack = false;
    // A song's cover picture is kept, copied as it is, where the sound format holds one;
    // a film's pictures are left out of the sound file.
    bool keepsCoverPicture = false;
    // The profile's own frame rate is the most it plays, not a rate to raise a slower
    // source to: such a source keeps its rate (as near as the format can store it).
    bool rateIsCeiling = false;
    // An interlaced source becomes one picture per field, where the rate stays within the
    // highest rate, rather than one per frame (50i gives 50 pictures a second).
    bool picturePerField = false;
    // Pictures a second of an animated GIF, at most (a slower source keeps its own); 0:
    // the converter's 2 a second.
    double gifFrameRate = 0;
};

// The size a picture kept at its own size is written at: its upright height and its
// shape as shown, in square pixels, brought inside the target's largest frame (turned
// for a standing picture) and never enlarged; even sides unless anySize (a GIF's).
struct FittedFrame {
    int width = 0;
    int height = 0;
};
FittedFrame FitInsideTarget(double uprightHeight, double shape, const TargetNeeds& needs,
                            bool anySize);

// A path as it is handed to the transcoder: absolute, so that a relative name holding ":"
// is not read as a protocol, nor one starting with "-" as an option.
QString AbsolutePath(const QString& path);

// The same request as an argument vector spelled for the FFmpeg we carry (without the
// program itself). Source and destination are one argument each.
// With the source's facts, switches and filters that make the result play right are added
// after the profile's own, only where the source needs them (within what the output's
// target plays), then the switches the output's target needs. With a write target the
// destination argument is the target's path, preceded by the switches that fix its format.
QStringList BuildTranscoderArguments(const ConverterSettings& settings, bool overWrite,
                                     const MediaFacts* source = nullptr,
                                     const TargetNeeds& targetNeeds = {},
                                     const WriteTarget* target = nullptr);

} // namespace clipvane
