// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ConverterSettings.h"
#include "profiles/ProfileRow.h"

#include <QList>
#include <QString>

namespace clipvane {

// The built-in profiles for today's phones, TVs, browsers and editing programs, beside
// the fixed catalogue. Each keeps the source's size and rate within what its target
// takes, and encodes by quality (the encoder's constant-quality mode) rather than at a
// fixed bit rate; what the row cannot say (the quality, the bounds, the colour and
// stream handling) is in its target needs.
struct TodayProfile {
    QString name;
    ProfileRow row;
    TargetNeeds needs;
    // What it makes, in words for the user ("Makes .mp4 files: ...").
    QString makes;
};

class TodayProfiles {
public:
    // In the order the profile box and --list-profiles show them.
    static const QList<TodayProfile>& all();
    static const QStringList& names();
    // The profile of that exact name, or null.
    static const TodayProfile* find(const QString& name);
};

} // namespace clipvane
