// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/ConvertFLV.h"
#include "profiles/ConvertResult.h"

#include <QString>

namespace clipvane {

class Avc;
class SourceReadAhead;
struct ProfileFormValues;

// Converts one file of a run, the same way for the window and the command line: reads
// the source (a file that is no readable media is refused before anything else), then
// ConvertFLV with the profile and what the source holds. What stays on disk: a converted
// and checked result under its name; nothing of a failed or refused conversion; what a
// cancelled one wrote under a free name that says it is partial (nothing when it wrote
// nothing).
// With skipExisting, a source whose result name (without a free-name number) exists
// already is not converted; it ends as Skipped with that name as its destination. base is
// the folder the source was added from, empty for a file added on its own (ConvertFLV).
// With readAhead, the source's facts come from what it read before the file's turn, when
// the file is unchanged since.
ConvertResult ConvertFile(const QString& source, const QString& profile,
                          const ProfileFormValues& values, Avc& converter,
                          const ConvertFLVMessages& messages, bool skipExisting = false,
                          const QString& base = QString(), SourceReadAhead* readAhead = nullptr);

} // namespace clipvane
