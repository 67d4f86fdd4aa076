// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Avc.h"

#include <QString>
#include <QStringList>

namespace clipvane {

// How one ConvertFLV call ended, for the run's end report.
struct ConvertResult {
    enum class Kind {
        Converted,      // the transcoder ran; see outcome for how it ended
        UnknownProfile, // the profile text names no profile; nothing converted
        NoFreeName,     // every output name was taken; nothing converted
        Refused,        // the converter would not start; see refusal
        Unwritable,     // the output file could not be created; see refusal
        Unreadable,     // the source is no media file the transcoder can read; see refusal
        Unsupported,    // the profile's format cannot be written as one file; see refusal
        Unsuited,       // the source has nothing the profile's format holds; see refusal
        Skipped,        // its result existed already (destination); nothing converted
    };

    Kind kind = Kind::UnknownProfile;
    QString destination;       // the chosen output path, when one was found
    ConversionOutcome outcome; // for Converted (Cancelled when the converter was destroyed)
    QString refusal;           // the converter's own message, for Refused; the reason,
                               // for Unwritable, Unreadable, Unsupported and Unsuited
    // For Converted: why a conversion the transcoder finished still failed (the result
    // could not be put in place, or it is not what the profile asked for). Empty when it
    // did not, or when the transcoder's own report tells why.
    QString problem;
    // For a cancelled conversion: where what was written is kept; empty when nothing was.
    QString partial;
    // For a finished result: what the source holds that the result's format could not
    // keep, in words for the user ("chapters", "subtitles", ...); empty when all was kept.
    QStringList notKept;
};

} // namespace clipvane
