// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Avc.h"

#include <QString>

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
    };

    Kind kind = Kind::UnknownProfile;
    QString destination;       // the chosen output path, when one was found
    ConversionOutcome outcome; // for Converted (Cancelled when the converter was destroyed)
    QString refusal;           // the converter's own message, for Refused; the reason,
                               // for Unwritable and Unreadable
};

} // namespace clipvane
