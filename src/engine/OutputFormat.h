// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

// Which FFmpeg muxer writes a destination, and whether it writes exactly one file there.
// The transcoder writes through a descriptor whose path has no extension, so the muxer is
// chosen here, from the destination's own name, and handed over with -f.
struct OutputFormat {
    QString muxer; // the muxer's name, for -f; empty when the profile forces the format
    // A still-image format: exactly one picture is written (-frames:v 1 -update 1), with
    // the encoder the extension calls for (the image muxer would otherwise guess from a
    // name it no longer sees).
    bool stillImage = false;
    QString imageEncoder;
    // Why this destination cannot be written as one file; empty when it can.
    QString refusal;

    // destFile is the result's name; forcedFormat the profile's forced format, if any.
    static OutputFormat forDestination(const QString& destFile, const QString& forcedFormat);
};

} // namespace clipvane
