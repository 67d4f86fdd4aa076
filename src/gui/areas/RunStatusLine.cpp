// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/RunStatusLine.h"

#include "batch/RunStatusText.h"
#include "batch/RunSummary.h"
#include "core/LocalName.h"
#include "core/PathHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <algorithm>

namespace clipvane {

const QString RunStatusLine::kStopCaption = QStringLiteral("Stop");

RunStatusLine::RunStatusLine(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("RunStatusLine"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("RunStatus"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long file name must not widen the window; the label is cut instead.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setMinimumHeight(m_text->fontMetrics().height());
    m_stop = new QPushButton(kStopCaption, this);
    m_stop->setObjectName(QStringLiteral("StopButton"));
    // Read as its caption, as every button is; what it does is its description.
    m_stop->setAccessibleName(kStopCaption);
    m_stop->setAccessibleDescription(QStringLiteral("Stop the run"));
    m_stop->setToolTip(QStringLiteral("Cancel the file being converted and convert no more"));
    m_stop->setVisible(false);
    m_stop->setAutoDefault(true); // Enter and Return press it, as Space does
    connect(m_stop, &QPushButton::clicked, this, &RunStatusLine::stopRequested);

    auto* label = new QLabel(QStringLiteral("Files at o&nce:"), this);
    label->setObjectName(QStringLiteral("FilesAtOnceLabel"));
    m_filesAtOnce = new QSpinBox(this);
    m_filesAtOnce->setObjectName(QStringLiteral("FilesAtOnce"));
    m_filesAtOnce->setAccessibleName(QStringLiteral("Files at once"));
    m_filesAtOnce->setToolTip(
        QStringLiteral("How many files are converted side by side; more than one is faster on "
                       "a computer with several cores"));
    m_filesAtOnce->setRange(1, std::max(1, QThread::idealThreadCount()));
    m_filesAtOnce->setValue(1);
    label->setBuddy(m_filesAtOnce);
    // Wide enough that its text field is never squeezed below the size it asks for.
    if (const auto* field = m_filesAtOnce->findChild<QLineEdit*>())
        m_filesAtOnce->setMinimumWidth(m_filesAtOnce->sizeHint().width() +
                                       field->minimumSizeHint().width());
    connect(m_filesAtOnce, &QSpinBox::valueChanged, this, &RunStatusLine::filesAtOnceChanged);

    // The line keeps its height whether "Stop" shows or not, so nothing above it moves.
    setMinimumHeight(m_stop->sizeHint().height());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_stop);
    layout->addWidget(label);
    layout->addWidget(m_filesAtOnce);
}

int RunStatusLine::filesAtOnce() const {
    return m_filesAtOnce->value();
}

void RunStatusLine::setFilesAtOnce(int files) {
    m_filesAtOnce->setValue(std::clamp(files, m_filesAtOnce->minimum(), m_filesAtOnce->maximum()));
}

void RunStatusLine::showRunningFiles(const QString& text) {
    if (filesAtOnce() > 1)
        m_text->setText(ShownLocalName(text));
}

// The line's text is what assistive technology reads of it: a label without an accessible
// name of its own is named by its text, and QLabel::setText announces each change with a
// QAccessibleEvent (NameChanged), so that a screen reader follows the run. A fixed name
// would hide the text and silence the announcements.
void RunStatusLine::showText(const QString& text) {
    m_text->setText(ShownLocalName(text));
}

void RunStatusLine::runStarted(int files) {
    Q_UNUSED(files);
    showText(QString());
    m_fileName.clear();
    m_stop->setVisible(true);
}

void RunStatusLine::fileStarted(int index, int files, const QString& source) {
    m_fileName = FileNameOfPath(source);
    if (filesAtOnce() == 1)
        showText(FileStatusText(index, files, m_fileName, TranscodeProgress{}));
}

void RunStatusLine::fileProgressed(int index, int files, const TranscodeProgress& progress) {
    if (filesAtOnce() == 1)
        showText(FileStatusText(index, files, m_fileName, progress));
}

QString RunEndText(const RunSummary& summary, const QString& results) {
    return results.isEmpty() ? summary.text()
                             : summary.text() + QStringLiteral(" \u00b7 ") + results;
}

void RunStatusLine::runEnded(const RunSummary& summary, const QString& results) {
    m_stop->setVisible(false);
    showText(RunEndText(summary, results));
}

QString RunStatusLine::text() const {
    return m_text->text();
}

} // namespace clipvane
