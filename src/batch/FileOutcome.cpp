#include "batch/FileOutcome.h"

#include "batch/RunReport.h"

#include <QFileInfo>

namespace clipvane {

FileOutcome FileOutcome::of(const ConvertResult& result) {
    if (result.kind != ConvertResult::Kind::Converted)
        return notStarted(RunReport::reasonFor(result));
    switch (result.outcome.kind) {
    case ConversionOutcome::Kind::Finished:
        return {Kind::Converted, result.destination};
    case ConversionOutcome::Kind::Cancelled: {
        const QFileInfo output(result.destination);
        const bool kept = !result.destination.isEmpty() && output.isFile() && !output.isSymLink();
        return {Kind::Cancelled, kept ? result.destination : QString()};
    }
    case ConversionOutcome::Kind::None:
    case ConversionOutcome::Kind::Failed:
        break;
    }
    return {Kind::Failed, RunReport::reasonFor(result)};
}

FileOutcome FileOutcome::notStarted(const QString& reason) {
    return {Kind::NotStarted, reason};
}

QString FileOutcome::toolTip(const QString& source) const {
    QString outcome;
    switch (kind) {
    case Kind::Converted:
        outcome = QStringLiteral("Converted to ") + detail;
        break;
    case Kind::Failed:
        outcome = QStringLiteral("Not converted: ") + detail;
        break;
    case Kind::Cancelled:
        outcome = detail.isEmpty()
                      ? QStringLiteral("Not converted: cancelled")
                      : QStringLiteral("Not converted: cancelled; the partial result was kept "
                                       "as ") +
                            detail;
        break;
    case Kind::NotStarted:
        outcome = QStringLiteral("Not started: ") + detail;
        break;
    }
    return source + QLatin1Char('\n') + outcome;
}

} // namespace clipvane
