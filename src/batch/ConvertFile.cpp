// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/ConvertFile.h"

#include "batch/RunReport.h"
#include "engine/Avc.h"
#include "engine/MediaFacts.h"

#include <QDateTime>
#include <QFileInfo>

namespace clipvane {

ConvertResult ConvertFile(const QString& source, const QString& profile,
                          const ProfileFormValues& values, Avc& converter,
                          const ConvertFLVMessages& messages) {
    const QDateTime started = QDateTime::currentDateTime();
    // The source is read before anything else happens to it: a file the transcoder could
    // not read either is told as such, with no output name claimed and no process started,
    // and what is learnt shapes the transcoder's arguments.
    const MediaRead read = ReadMediaFacts(source);
    if (!read.facts) {
        ConvertResult unreadable;
        unreadable.kind = ConvertResult::Kind::Unreadable;
        unreadable.refusal = read.reason;
        return unreadable;
    }
    const ConvertResult result =
        ConvertFLV(source, profile, values, converter, messages, &*read.facts);

    bool removeOutput = false;
    switch (result.kind) {
    case ConvertResult::Kind::Refused:
        removeOutput = true;
        break;
    case ConvertResult::Kind::Converted:
        if (result.outcome.kind == ConversionOutcome::Kind::Failed)
            removeOutput = true;
        else if (result.outcome.kind == ConversionOutcome::Kind::Cancelled)
            removeOutput = QFileInfo(result.destination).size() == 0;
        break;
    case ConvertResult::Kind::UnknownProfile:
    case ConvertResult::Kind::NoFreeName:
    case ConvertResult::Kind::Unwritable:
    case ConvertResult::Kind::Unreadable:
        break;
    }
    // Only a regular file made since this conversion started is removed: ConvertFLV picks
    // a name nothing stood at, so such a file is this conversion's own.
    if (removeOutput)
        RemovePartialOutput(result.destination, source, started);
    return result;
}

} // namespace clipvane
