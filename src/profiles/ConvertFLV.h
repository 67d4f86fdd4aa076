// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ErrorTrap.h"
#include "profiles/ConvertResult.h"

#include <QString>

#include <functional>
#include <optional>

namespace clipvane {

class Avc;
struct ProfileFormValues;
struct MediaFacts;

// How ConvertFLV talks to the user: the unknown-profile message and the error report.
struct ConvertFLVMessages {
    QString applicationTitle = QStringLiteral("Clipvane");
    std::function<void(const QString& title, const QString& text)> showMessage;
    ErrorTrap::Reporter reportError;
};

// The location text the error report quotes for a failing step of ConvertFLV.
QString ConvertFLVLocation();

// The message shown for a profile text that names no profile.
QString UnknownProfileMessage(const QString& profile);

// The result name a conversion of the source would take first (without a free-name
// number), when a file already stands there; nothing otherwise, or when the profile is
// unknown. A result name only ever holds a complete result, so such a file is one; an
// empty file is not (a name reserved by a run that never finished), and what a run that
// died left in that folder is cleared away first. base is the folder the source was added
// from (see ConvertFLV).
std::optional<QString> ExistingResult(const QString& sourcePath, const QString& profile,
                                      const ProfileFormValues& values,
                                      const QString& base = QString());

// Converts one source file with one profile: writes the profile's settings into the
// converter, picks a free output name in the chosen folder and runs the conversion with
// overwriting allowed. Returns after the transcoder has finished. With the source's facts,
// the transcoder's arguments are fitted to the source (see BuildTranscoderArguments).
// base is the folder the source was added from (empty for a file added on its own): with
// KeepFolders the result goes to the source's place below the output folder, whose
// missing folders are made (see OutputFolder).
ConvertResult ConvertFLV(const QString& sourcePath, const QString& profile,
                         const ProfileFormValues& values, Avc& converter,
                         const ConvertFLVMessages& messages,
                         const MediaFacts* sourceFacts = nullptr, const QString& base = QString());

} // namespace clipvane
