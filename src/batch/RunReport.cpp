// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/RunReport.h"

#include "core/PathHelpers.h"
#include "engine/ErrorLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace clipvane {

// Puts the result of a conversion into words, gathers the failures of a run into its end message,
// and deletes the output a failed conversion left. The reason is chosen by how far the conversion
// got: first what kept the transcoder from running to a result, then how the transcoder itself
// ended. An empty reason means there is nothing to report, and add() relies on that to leave
// converted and skipped files out of the list.
QString RunReport::reasonFor(const ConvertResult& result) {
    switch (result.kind) {
    case ConvertResult::Kind::UnknownProfile:
        return QStringLiteral("the profile is not defined");
    case ConvertResult::Kind::NoFreeName:
        return QStringLiteral("no free output name");
    case ConvertResult::Kind::Refused:
        return result.refusal.isEmpty() ? QStringLiteral("refused") : result.refusal;
    case ConvertResult::Kind::Unwritable:
        return QStringLiteral("the output file could not be created: ") + result.refusal;
    case ConvertResult::Kind::Unreadable:
    case ConvertResult::Kind::Unsupported:
    case ConvertResult::Kind::Unsuited:
        return result.refusal;
    case ConvertResult::Kind::Skipped:
        return QString();
    case ConvertResult::Kind::Converted:
        // Only this kind goes on to the second switch, where the transcoder's own outcome decides.
        break;
    }
    switch (result.outcome.kind) {
    case ConversionOutcome::Kind::Finished:
        return QString();
    case ConversionOutcome::Kind::Cancelled:
        return result.partial.isEmpty()
                   ? QStringLiteral("cancelled")
                   : QStringLiteral("cancelled; the partial result was kept as ") +
                         FileNameOfPath(result.partial);
    case ConversionOutcome::Kind::None:
    case ConversionOutcome::Kind::Failed:
        break;
    }
    // From here the most specific explanation wins: a problem already put into words, then a
    // signal, then the telling line of the error output, and the bare exit code when nothing else
    // is known.
    if (!result.problem.isEmpty())
        return result.problem;
    // A transcoder ended by a signal stopped mid-line; what it printed says nothing of why.
    if (result.outcome.stoppedBySignal > 0)
        return QStringLiteral("the transcoder was stopped by signal %1")
            .arg(result.outcome.stoppedBySignal);
    // The line that says what went wrong; the lines around it are context the end message
    // has no room for.
    const QString line = TellingErrorLine(result.outcome.errorTail);
    if (!line.isEmpty())
        return line;
    return QStringLiteral("the transcoder failed (exit code %1)").arg(result.outcome.exitCode);
}

QString RunReport::reasonFor(const ConvertResult& result, const QString& source) {
    const QString reason = reasonFor(result);
    if (source.isEmpty())
        return reason;
    // FFmpeg names the input as it was handed over (absolute); a source read as given may
    // be named as given, or by its name alone.
    const QString separator = QStringLiteral(": ");
    // The longest form usually comes first. With the source "in/a.avi", the reason "in/a.avi:
    // Invalid data" does not start with the absolute path, matches the second form and becomes
    // "Invalid data".
    for (const QString& named :
         {QFileInfo(source).absoluteFilePath(), source, FileNameOfPath(source)}) {
        // The separator must follow the name, so "a.avi" does not match a reason about "a.avi2".
        // The size check keeps a reason that is nothing but the prefix whole: cut to nothing, it
        // would make add() drop the failure.
        if (!named.isEmpty() && reason.startsWith(named + separator) &&
            reason.size() > named.size() + separator.size())
            return reason.mid(named.size() + separator.size());
    }
    return reason;
}

void RunReport::add(const QString& file, const ConvertResult& result) {
    const QString reason = reasonFor(result, file);
    if (!reason.isEmpty())
        addFailure(file, reason);
}

void RunReport::addFailure(const QString& file, const QString& reason) {
    m_failures.append({file, reason});
}

QString RunReport::message() const {
    QString text = QStringLiteral("Done.");
    if (m_failures.isEmpty())
        return text;
    text += m_failures.size() == 1
                ? QStringLiteral("\n\nThis file was not converted:")
                : QStringLiteral("\n\n%1 files were not converted:").arg(m_failures.size());
    // With 12 failures and a limit of 10, ten are named and the last line reads "... and 2 more".
    const qsizetype listed = std::min<qsizetype>(m_failures.size(), kListedFailures);
    for (qsizetype i = 0; i < listed; ++i) {
        const RunFailure& failure = m_failures[i];
        text += QStringLiteral("\n") + FileNameOfPath(failure.file) + QStringLiteral(": ") +
                failure.reason;
    }
    if (m_failures.size() > listed)
        text += QStringLiteral("\n... and %1 more").arg(m_failures.size() - listed);
    return text;
}

bool RemovePartialOutput(const QString& destination, const QString& source,
                         const QDateTime& conversionStarted) {
    if (destination.isEmpty())
        return false;
    const QFileInfo output(destination);
    // isFile() follows links and is true for a link to a regular file, so links are ruled out
    // separately.
    if (output.isSymLink() || !output.isFile())
        return false;
    // Both paths are made absolute and cleaned before they are compared, so "out/../a.avi" and
    // "a.avi" count as the same file and the source is kept.
    if (QDir::cleanPath(output.absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(source).absoluteFilePath()))
        return false;
    // File systems with coarse time stamps round down; a second of slack covers them.
    if (output.lastModified() < conversionStarted.addSecs(-1))
        return false;
    return QFile::remove(destination);
}

} // namespace clipvane
