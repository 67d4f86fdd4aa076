// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

// What the carried FFmpeg can write, asked of FFmpeg's own libraries, which are the same
// version as the carried ffmpeg program: whether a codec name finds an encoder that the
// program would use without special switches, and whether an extension selects a muxer
// that writes one file. Each answer costs a lookup in the libraries' tables, no process.
class CarriedFormats {
public:
    // Why the carried FFmpeg cannot write the codec a video or audio codec box names;
    // empty when it can. Only the first word counts (the rest reaches the transcoder as
    // switches of their own); an empty text asks for nothing and "copy" keeps the
    // source's stream, so both are writable.
    static QString videoCodecProblem(const QString& codec);
    static QString audioCodecProblem(const QString& codec);

    // Why the carried FFmpeg cannot write a result whose name ends in the extension (as
    // the extension box holds it, with its dot); empty when it can.
    static QString extensionProblem(const QString& extension);

    // The name of the encoder the carried FFmpeg uses for a codec name of the video or
    // audio box; empty when there is none.
    static QString videoEncoderName(const QString& codec);
    static QString audioEncoderName(const QString& codec);

    // The muxer a result name ending in the extension is written with; empty when none.
    static QString muxerName(const QString& extension);
};

} // namespace clipvane
