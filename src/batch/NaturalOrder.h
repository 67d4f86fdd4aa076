// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

namespace clipvane {

// The order people expect of file names: runs of digits compare by their value ("clip2"
// before "clip10"), letters regardless of case and of accents ("b" beside "B", "é" beside
// "e"), everything else by its code. Names that tie this way ("Clip" and "clip", "a01" and
// "a1") are put in the order of their codes, so the order is total and the same on every
// machine, whatever its language settings: a folder gives the same list in the window and
// on the command line of any user.
//
// Written out instead of taken from QCollator: the collator's order follows the user's
// locale, and it costs more per comparison than reading the folder does.
int NaturalCompare(QStringView a, QStringView b);

inline bool NaturallyBefore(QStringView a, QStringView b) {
    return NaturalCompare(a, b) < 0;
}

} // namespace clipvane
