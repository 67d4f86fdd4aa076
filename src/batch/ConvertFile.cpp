// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/ConvertFile.h"

namespace clipvane {

ConvertResult ConvertFile(const QString& source, const QString& profile,
                          const ProfileFormValues& values, Avc& converter,
                          const ConvertFLVMessages& messages, bool skipExisting) {
    if (skipExisting) {
        if (const std::optional<QString> existing = ExistingResult(source, profile, values)) {
            ConvertResult result;
            result.kind = ConvertResult::Kind::Skipped;
            result.destination = *existing;
            return result;
        }
    }
    return ConvertFLV(source, profile, values, converter, messages);
}

} // namespace clipvane
