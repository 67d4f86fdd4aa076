// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/RunProgress.h"
#include "cli/ConvertOptions.h"
#include "profiles/ConvertResult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace clipvane {

class JobRunner;
class PrivateTranscoder;
class SignalPipe;

// Exit statuses of the conversion without a window.
namespace ConvertExit {
constexpr int Converted = 0; // every file was converted
constexpr int NotAll = 1;    // a file failed or was cancelled
constexpr int Usage = 2;     // the command line cannot be run as given
} // namespace ConvertExit

// How one file of a command-line run ended, as the lines and JSON objects tell it.
struct ConvertLine {
    enum class Status { Converted, Failed, Cancelled, Skipped };
    Status status = Status::Failed;
    QString source;
    QString output; // the result (converted, skipped) or the partial file kept (cancelled)
    QString reason; // why it failed
    // For a converted file: what the source holds that the result's format could not keep.
    QStringList notKept;

    static ConvertLine from(const QString& source, const ConvertResult& result);
    // "converted: SOURCE → RESULT", "skipped: SOURCE → RESULT", "failed: SOURCE: REASON",
    // "cancelled: SOURCE" or,
    // when what was written is kept, "cancelled: SOURCE → PARTIAL" (clip.partial.avi).
    QString text() const;
    // One compact JSON object: status, source, and output or reason; not_kept, a list, when
    // the result could not keep something of its source.
    QByteArray json() const;
};

// The live progress line: file i of n, the share of the whole run done, time left.
QString ProgressLine(int file, int total, double done, qint64 elapsedMs);

// The conversion without a window. Needs a QCoreApplication and nothing of a display:
// prints one line (or JSON object) per file on standard output as files finish, a progress
// line on a terminal's standard error, and ends with the exit status. It neither reads
// nor writes the window's remembered settings.
class ConvertCommand : public QObject {
    Q_OBJECT
public:
    explicit ConvertCommand(ConvertRequest request, QObject* parent = nullptr);
    ~ConvertCommand() override;

    // Runs to the end and returns the exit status (130, 143 or 129 after SIGINT, SIGTERM
    // or SIGHUP).
    int exec();

    // Runs what the command line asked for: the whole of `clipvane --convert ...` and
    // `clipvane --list-profiles`. Returns the exit status.
    static int run(const ConvertRequest& request);

private:
    bool collectSources(QString* usageError);
    void onFileFinished(int index, const ConvertResult& result);
    void onSignal(int signal);
    void printLine(const ConvertLine& line);
    void drawProgress();
    void clearProgress();

    ConvertRequest m_request;
    QStringList m_sources;
    QStringList m_bases;        // for each source, the folder given that it was found in
    QList<ConvertLine> m_early; // files that end before any conversion (missing)
    RunProgress m_progress;
    bool m_allConverted = true;
    int m_signal = 0;
    bool m_showProgress = false;
    bool m_progressShown = false;
    std::unique_ptr<PrivateTranscoder> m_transcoder;
    std::unique_ptr<JobRunner> m_jobs;
    std::unique_ptr<SignalPipe> m_signals;
};

} // namespace clipvane
