// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

// What the profile mapping reads from the window besides the profile text: the custom
// boxes (used for "Custom Format" only) and the output folder choice. Field names are
// the controls' names.
struct ProfileFormValues {
    QString Combo2;       // video codec
    QString Combo3;       // video bit rate
    QString Combo4;       // audio codec
    QString Combo5;       // audio bit rate
    QString Combo6;       // sample rate
    QString Combo7;       // frame rate
    QString Combo8;       // frame size
    QString Combo9;       // extension, appended as it stands
    bool Check1 = false;  // SameQuality
    bool Check2 = false;  // DeInterlace
    bool Option1 = false; // Mono
    bool Option2 = false; // Stereo
    bool Option3 = false; // results go to the folder in Text2
    bool Option4 = false; // results go beside each source
    QString Text2;        // the output folder
    // With Option3: a source added from a folder goes to its folder's place below Text2.
    bool KeepFolders = false;
    // A finished result takes its source's modification time, so that galleries and file
    // managers sort the results as they sorted the sources.
    bool KeepDates = true;
    // A preset made from one of today's built-in profiles names it here: its encoder
    // settings and bounds (quality, largest frame, highest rate, tracks, colours) apply,
    // and the boxes give the codecs, rates, size and extension. Empty for presets of the
    // custom boxes alone.
    QString BasedOn;

    bool operator==(const ProfileFormValues&) const = default;
};

} // namespace clipvane
