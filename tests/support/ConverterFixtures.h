// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Avc.h"
#include "engine/ConverterSettings.h"

namespace clipvane::test {

// The settings the "AVI (MPEG4-DivX-Compatible)" profile writes, on the given paths.
inline ConverterSettings AviDivXSettings(const QString& source, const QString& dest) {
    // Fields not assigned here, such as VideoFourCCTag, ForceFormat and AudioCodec, keep the
    // defaults of ConverterSettings, and FillAvc passes those on too.
    ConverterSettings s;
    s.SourceFile = source;
    s.DestFile = dest;
    // Sizes, rates and counts are set as text, so a test that changes one must assign a string.
    s.VideoSize = QStringLiteral("320x240");
    s.VideoFrameRate = QStringLiteral("29.97");
    s.VideoBitrate = QStringLiteral("360");
    s.VideoCodec = QStringLiteral("mpeg4");
    s.AudioChannels = QStringLiteral("2");
    s.AudioBitrate = QStringLiteral("48");
    s.AudioSamples = QStringLiteral("22050");
    // Set along with the bitrate of 360 above: both reach the component, and nothing here chooses
    // between them.
    s.SameQuality = true;
    s.DeInterlace = true;
    return s;
}

// Hands every one of the settings to the component through its setters.
inline void FillAvc(Avc& avc, const ConverterSettings& s) {
    // Each field goes to the setter of the same name, with no check for empty values. A field
    // added to ConverterSettings needs its own line here, or tests that fill the component this
    // way run without it.
    avc.SourceFile(s.SourceFile);
    avc.DestFile(s.DestFile);
    avc.VideoBitrate(s.VideoBitrate);
    avc.VideoFrameRate(s.VideoFrameRate);
    avc.VideoSize(s.VideoSize);
    avc.VideoCodec(s.VideoCodec);
    avc.VideoFourCCTag(s.VideoFourCCTag);
    avc.VideoAspectRatio(s.VideoAspectRatio);
    avc.VideoBitrateTolerance(s.VideoBitrateTolerance);
    avc.ForceFormat(s.ForceFormat);
    avc.TargetFormat(s.TargetFormat);
    avc.RateControlBuffer(s.RateControlBuffer);
    avc.GroupOfPictureSize(s.GroupOfPictureSize);
    avc.VideoQuantiserScale(s.VideoQuantiserScale);
    avc.MaxVideoBitrate(s.MaxVideoBitrate);
    avc.DeInterlace(s.DeInterlace);
    avc.SameQuality(s.SameQuality);
    avc.AudioCodec(s.AudioCodec);
    avc.AudioFourCCTag(s.AudioFourCCTag);
    avc.AudioBitrate(s.AudioBitrate);
    avc.AudioSamples(s.AudioSamples);
    avc.AudioChannels(s.AudioChannels);
}

} // namespace clipvane::test
