// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/ConvertResult.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace clipvane {

// One file of a run that was not converted, and why, in words for the user.
struct RunFailure {
    QString file;   // the source path as it stands in the job list
    QString reason; // the transcoder's own error line, "cancelled", a refusal, ...

    bool operator==(const RunFailure&) const = default;
};

// Collects what went wrong in one run and words the message that ends it.
class RunReport {
public:
    // How many failed files the end message names before it only counts the rest.
    static constexpr int kListedFailures = 10;

    // Why a ConvertFLV call did not convert its file; empty when it did.
    static QString reasonFor(const ConvertResult& result);
    // The same for the given source, told without naming the source: the reason stands
    // after the file's name wherever it is shown, and the transcoder starts its own
    // complaint about a file with that file's path.
    static QString reasonFor(const ConvertResult& result, const QString& source);

    // Records the outcome of one file; a converted file records nothing.
    void add(const QString& file, const ConvertResult& result);
    // Records a file the run could not hand to the converter at all.
    void addFailure(const QString& file, const QString& reason);

    const QList<RunFailure>& failures() const { return m_failures; }

    // "Done." alone when every file was converted; otherwise "Done." followed by each
    // failed file's name and reason, cut after kListedFailures with a count of the rest.
    QString message() const;

private:
    QList<RunFailure> m_failures;
};

// Removes the output a failed conversion left behind, when that conversion made it: a
// regular file (not a link), not the source, written since the conversion started.
// ConvertFLV only ever picks a name that nothing stood at, so such a file is the
// transcoder's own partial work. Returns true when a file was removed.
bool RemovePartialOutput(const QString& destination, const QString& source,
                         const QDateTime& conversionStarted);

} // namespace clipvane
