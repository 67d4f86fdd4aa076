// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/ConvertFile.h"

#include "batch/SourceReadAhead.h"
#include "engine/MediaFacts.h"
#include "engine/PictureLook.h"

namespace clipvane {

ConvertResult ConvertFile(const QString& source, const QString& profile,
                          const ProfileFormValues& values, Avc& converter,
                          const ConvertFLVMessages& messages, bool skipExisting,
                          const QString& base, SourceReadAhead* readAhead) {
    if (skipExisting) {
        if (const std::optional<QString> existing = ExistingResult(source, profile, values, base)) {
            ConvertResult result;
            result.kind = ConvertResult::Kind::Skipped;
            result.destination = *existing;
            return result;
        }
    }
    // The source is read before anything else happens to it: a file the transcoder could
    // not read either is told as such, with no output name claimed and no process started,
    // and what is learnt shapes the transcoder's arguments and the result's check.
    MediaRead read = readAhead != nullptr ? readAhead->take(source) : ReadMediaFacts(source);
    if (!read.facts) {
        ConvertResult unreadable;
        unreadable.kind = ConvertResult::Kind::Unreadable;
        unreadable.refusal = read.reason;
        return unreadable;
    }
    // Where the file's flag cannot be trusted, its pictures tell whether they are
    // interlaced (remembered, so a file read ahead was looked at already).
    LookAtPictures(*read.facts, source);
    return ConvertFLV(source, profile, values, converter, messages, &*read.facts, base);
}

} // namespace clipvane
