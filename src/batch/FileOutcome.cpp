// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/FileOutcome.h"

#include "batch/RunReport.h"

namespace clipvane {

FileOutcome FileOutcome::of(const ConvertResult& result, const QString& source) {
    if (result.kind == ConvertResult::Kind::Skipped)
        return {Kind::Skipped, result.destination};
    if (result.kind != ConvertResult::Kind::Converted)
        return notStarted(RunReport::reasonFor(result, source));
    switch (result.outcome.kind) {
    case ConversionOutcome::Kind::Finished:
        return {Kind::Converted, result.destination};
    case ConversionOutcome::Kind::Cancelled:
        return {Kind::Cancelled, result.partial};
    case ConversionOutcome::Kind::None:
    case ConversionOutcome::Kind::Failed:
        break;
    }
    return {Kind::Failed, RunReport::reasonFor(result, source)};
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
    case Kind::Skipped:
        outcome = QStringLiteral("Skipped: the result ") + detail + QStringLiteral(" exists");
        break;
    }
    return source + QLatin1Char('\n') + outcome;
}

} // namespace clipvane
