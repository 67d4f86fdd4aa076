#include "batch/ConvertFile.h"

#include "batch/RunReport.h"
#include "engine/Avc.h"

#include <QDateTime>
#include <QFileInfo>

namespace clipvane {

ConvertResult ConvertFile(const QString& source, const QString& profile,
                          const ProfileFormValues& values, Avc& converter,
                          const ConvertFLVMessages& messages) {
    const QDateTime started = QDateTime::currentDateTime();
    const ConvertResult result = ConvertFLV(source, profile, values, converter, messages);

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
        break;
    }
    // Only a regular file made since this conversion started is removed: ConvertFLV picks
    // a name nothing stood at, so such a file is this conversion's own.
    if (removeOutput)
        RemovePartialOutput(result.destination, source, started);
    return result;
}

} // namespace clipvane
