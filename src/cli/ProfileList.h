// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

class PresetStore;
struct ProfileFormValues;

// What `clipvane --list-profiles` prints: the built-in profiles, those for today's devices
// after them, then the user's presets.
//
// The plain list is one name per line and nothing else, whether or not it goes to a
// terminal, so that every line a script reads (`| while read -r p`) is a name --profile
// takes. The verbose list is for a person: each group under a heading, each profile's
// name followed, indented, by what it makes; "Custom Format" is told with customValues
// (the values a conversion starts from), a preset with its own values.
QString ProfileListText(const PresetStore& presets, const ProfileFormValues& customValues,
                        bool verbose);

} // namespace clipvane
