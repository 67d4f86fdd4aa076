// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/ConvertFLV.h"
#include "profiles/ConvertResult.h"

#include <QString>

namespace clipvane {

class Avc;
struct ProfileFormValues;

// Converts one file of a run, the same way for the window and the command line: reads
// the source (a file that is no readable media is refused before anything else), then
// ConvertFLV with the profile and what the source holds, then the rules for what stays
// on disk. A failed or refused
// conversion leaves nothing behind (its reserved name and partial output are removed); a
// cancelled one keeps the output as far as it got, unless the transcoder never wrote to
// it, when only the empty reservation would remain and it is removed too.
ConvertResult ConvertFile(const QString& source, const QString& profile,
                          const ProfileFormValues& values, Avc& converter,
                          const ConvertFLVMessages& messages);

} // namespace clipvane
