// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/TranscodeProgress.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

namespace clipvane {

struct RunSummary;

// The line under the progress bar: during a run, the file being converted with its real
// percentage and the time left (with several files at once, the running files and the
// whole run's share and time left); after it, the run's summary. Beside it, while a run
// goes on, the "Stop" button that ends the run after the current file, and always the
// "Files at once:" box, from 1 to the number of cores.
// The run's summary with what its results take: "20 files: 18 converted, ... · 12 min 3 s
// · 1.1 GB, 38 % of the sources"; the summary alone when results is empty.
QString RunEndText(const RunSummary& summary, const QString& results);

class RunStatusLine : public QWidget {
    Q_OBJECT
public:
    static const QString kStopCaption;

    explicit RunStatusLine(QWidget* parent = nullptr);

    void runStarted(int files);
    void fileStarted(int index, int files, const QString& source);
    void fileProgressed(int index, int files, const clipvane::TranscodeProgress& progress);
    // The run's summary, and after it what its results take (SizeEstimate::resultsText)
    // when that is known.
    void runEnded(const clipvane::RunSummary& summary, const QString& results = QString());
    // The running files in words, shown while more than one file may run at once.
    void showRunningFiles(const QString& text);

    QString text() const;
    QPushButton* stopButton() const { return m_stop; }
    QSpinBox* filesAtOnceBox() const { return m_filesAtOnce; }

    int filesAtOnce() const;
    // Kept within 1 to the number of cores.
    void setFilesAtOnce(int files);

signals:
    void stopRequested();
    void filesAtOnceChanged(int files);

private:
    void showText(const QString& text);

    QLabel* m_text = nullptr;
    QPushButton* m_stop = nullptr;
    QSpinBox* m_filesAtOnce = nullptr;
    QString m_fileName;
};

} // namespace clipvane
