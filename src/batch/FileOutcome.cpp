// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/FileOutcome.h"

#include "batch/RunReport.h"

#include <QStringList>

namespace clipvane {

FileOutcome FileOutcome::of(const ConvertResult& result, const QString& source) {
    if (result.kind == ConvertResult::Kind::Skipped)
        return {Kind::Skipped, result.destination};
    if (result.kind != ConvertResult::Kind::Converted)
        return notStarted(RunReport::reasonFor(result, source));
    switch (result.outcome.kind) {
    case ConversionOutcome::Kind::Finished:
        return {Kind::Converted, result.destination, QString(), result.notKept};
    case ConversionOutcome::Kind::Cancelled:
        return {Kind::Cancelled, result.partial};
    case ConversionOutcome::Kind::None:
    case ConversionOutcome::Kind::Failed:
        break;
    }
    QStringList lines;
    for (const QString& part : result.outcome.errorTail.split(u'\n', Qt::SkipEmptyParts)) {
        // A status line is overwritten by the next on a terminal (it ends in a carriage
        // return): what stands after the last one is what a terminal showed.
        const QString line = part.section(u'\r', -1, -1, QString::SectionSkipEmpty).trimmed();
        // The running counts ("frame=  25 fps=...", "size=  1kB time=...") say how far it
        // got, not why it stopped.
        if (!line.isEmpty() && !line.startsWith(QLatin1String("frame=")) &&
            !line.startsWith(QLatin1String("size=")))
            lines.append(line);
    }
    if (lines.size() > kTranscoderLines)
        lines = lines.mid(lines.size() - kTranscoderLines);
    return {Kind::Failed, RunReport::reasonFor(result, source), lines.join(u'\n')};
}

FileOutcome FileOutcome::notStarted(const QString& reason) {
    return {Kind::NotStarted, reason};
}

FileOutcome FileOutcome::stopped() {
    return {Kind::Stopped, QString()};
}

// Only NotStarted is told apart; the other wording takes detail as a reason, which suits Failed.
QString FileOutcome::failureText(const QString& source) const {
    QString text = source + QStringLiteral("\n\n");
    text += kind == Kind::NotStarted ? QStringLiteral("It was not started: ")
                                     : QStringLiteral("It was not converted: ");
    text += detail;
    if (!transcoderLines.isEmpty())
        text += QStringLiteral("\n\nThe transcoder's last lines:\n") + transcoderLines;
    return text;
}

QString FileOutcome::toolTip(const QString& source) const {
    QString outcome;
    switch (kind) {
    case Kind::Converted:
        outcome = QStringLiteral("Converted to ") + detail;
        if (!notKept.isEmpty())
            outcome += QStringLiteral("\nIts format could not keep: ") +
                       notKept.join(QStringLiteral(", "));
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
    case Kind::Stopped:
        outcome = QStringLiteral("Not converted: the run was stopped");
        break;
    }
    return source + QLatin1Char('\n') + outcome;
}

} // namespace clipvane
