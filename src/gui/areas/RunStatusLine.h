// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/TranscodeProgress.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace clipvane {

struct RunSummary;

// The line under the progress bar: during a run, the file being converted with its real
// percentage and the time left; after it, the run's summary. Beside it, while a run goes
// on, the "Stop" button that ends the run after the current file.
class RunStatusLine : public QWidget {
    Q_OBJECT
public:
    static const QString kStopCaption;

    explicit RunStatusLine(QWidget* parent = nullptr);

    void runStarted(int files);
    void fileStarted(int index, int files, const QString& source);
    void fileProgressed(int index, int files, const clipvane::TranscodeProgress& progress);
    void runEnded(const clipvane::RunSummary& summary);

    QString text() const;
    QPushButton* stopButton() const { return m_stop; }

signals:
    void stopRequested();

private:
    void showText(const QString& text);

    QLabel* m_text = nullptr;
    QPushButton* m_stop = nullptr;
    QString m_fileName;
};

} // namespace clipvane
