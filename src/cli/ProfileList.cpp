// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProfileList.h"

#include "cli/TerminalText.h"
#include "core/Failure.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetStore.h"
#include "profiles/ProfileDescription.h"
#include "profiles/ProfileFormValues.h"

#include <QStringList>

namespace clipvane {

namespace {

// What the profile makes; empty when that cannot be told. A profile that leaves a codec to
// its container asks FFmpeg's libraries, and the list is still printed without them.
QString described(const QString& profile, const ProfileFormValues& values) {
    try {
        return ProfileDescription::of(profile, values);
    } catch (const Failure&) {
        return QString();
    }
}

void appendEntry(QString& text, const QString& name, const QString& about) {
    text += QStringLiteral("  ") + EscapedForTerminal(name) + u'\n';
    if (!about.isEmpty())
        text += QStringLiteral("    ") + EscapedForTerminal(about) + u'\n';
}

void appendGroup(QString& text, const QString& heading, const QStringList& names,
                 const ProfileFormValues& customValues) {
    if (!text.isEmpty())
        text += u'\n';
    text += heading + u'\n';
    for (const QString& name : names)
        appendEntry(text, name, described(name, customValues));
}

} // namespace

QString ProfileListText(const PresetStore& presets, const ProfileFormValues& customValues,
                        bool verbose) {
    const QStringList presetNames = presets.names();
    if (!verbose) {
        const QStringList names = Catalogue::profiles() + Catalogue::todayProfiles() + presetNames;
        return names.join(u'\n') + u'\n';
    }

    QString text;
    appendGroup(text, QStringLiteral("Profiles:"), Catalogue::profiles(), customValues);
    appendGroup(text, QStringLiteral("Profiles for today's devices:"), Catalogue::todayProfiles(),
                customValues);
    if (presetNames.isEmpty())
        return text;
    // A preset converts as "Custom Format" with its own values.
    text += QStringLiteral("\nYour presets:\n");
    for (const QString& name : presetNames) {
        const PresetFile::Read read = presets.load(name);
        appendEntry(text, name,
                    read.values ? described(Catalogue::customFormat(), *read.values)
                                : QStringLiteral("Cannot be used: %1.").arg(read.error));
    }
    return text;
}

} // namespace clipvane
