// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ErrorTrap.h"

#include <QObject>
#include <QString>

namespace clipvane {

class Dialogs;
class JobListArea;
class Settings;

// The example clips installed in "Samples" beside the program: start-up remembers which
// there are (scrambled, under `Snapshot`), and "Load Sample/Example Files" puts them into
// the job list and offers to show their folder.
class SampleFiles : public QObject {
    Q_OBJECT
public:
    static const QString kLoadLocation;

    SampleFiles(JobListArea& list, Dialogs& dialogs, Settings& settings, QString programFolder,
                ErrorTrap::Reporter reporter, QObject* parent = nullptr);

    // Stores the sample list of the program folder under `Snapshot`; an empty or missing
    // folder stores the empty text, so the next start tries again. Failures go to the
    // caller's error trap.
    void BuildSampleList();

    // Adds each remembered sample that exists and is not a row yet, then asks whether to
    // open the sample folder.
    void PushButton6_Click();

private:
    JobListArea& m_list;
    Dialogs& m_dialogs;
    Settings& m_settings;
    QString m_programFolder;
    ErrorTrap::Reporter m_reporter;
};

} // namespace clipvane
