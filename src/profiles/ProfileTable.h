// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ConverterSettings.h"
#include "profiles/ProfileRow.h"

#include <QStringList>

#include <optional>

namespace clipvane {

struct ProfileFormValues;

// The mapping from a profile text to its row. Named profiles are fixed; "Custom Format"
// takes its row from the custom boxes.
class ProfileTable {
public:
    // The row of the profile whose name equals the text exactly (case-sensitive), or no
    // value for an unknown or empty text.
    static std::optional<ProfileRow> rowFor(const QString& profile,
                                            const ProfileFormValues& values);

    // Writes the row's assignments into a plain settings record (ConvertFLV writes them
    // into the converter the same way).
    static void apply(const ProfileRow& row, ConverterSettings& settings);

    // What a profile's target needs whatever the source: the H.264 profile and level its
    // device decodes, the most pictures a second it plays. Nothing for most profiles.
    static TargetNeeds targetNeedsFor(const QString& profile);
    // The same for a run with the custom boxes in values: "Custom Format" from a preset
    // based on a built-in profile needs what that profile needs.
    static TargetNeeds targetNeedsFor(const QString& profile, const ProfileFormValues& values);

    // The custom boxes holding what a built-in profile of today's group assigns, with
    // BasedOn naming it, so that a preset of one's own can start from it; the other
    // fields as in values. values unchanged for any other profile.
    static ProfileFormValues boxesFor(const QString& profile, ProfileFormValues values);
};

} // namespace clipvane
