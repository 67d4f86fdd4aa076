// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/TranscodeProgress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>

namespace clipvane {

// The switches that make the transcoder write what ProgressParser reads: key=value blocks
// on its standard output, and no status line on its error output (which keeps that output
// to the messages a failure is told with).
QStringList ProgressArguments();

// "[-]H:MM:SS[.fraction]" as microseconds; hours may have any number of digits (a
// duration over a day). nullopt when the text is not such a time.
std::optional<qint64> ParseClockTime(QByteArrayView text);

// A line of the transcoder's input report, "  Duration: 00:01:02.50, start: ...": the
// duration in microseconds, or -1 when it says "N/A". nullopt when it is no such line.
std::optional<qint64> ParseDurationLine(QByteArrayView line);

// Reads the transcoder's progress from what it prints, in whatever pieces the reads
// deliver: the key=value blocks that "-progress pipe:1" writes to its standard output,
// each ended by "progress=continue" or "progress=end", and the source's duration from the
// input report on its error output. A line it cannot read is skipped; memory stays
// bounded however much arrives (an over-long line is dropped whole), and the position it
// reports never goes backwards.
class ProgressParser {
public:
    // Longer lines are no progress line of ours; they are dropped, not buffered.
    static constexpr qsizetype kMaxLineLength = 1024;

    // Bytes of the standard output. True when a block ended with them.
    bool feed(QByteArrayView bytes);
    // Names the transcoder was given (the source's), as the bytes it was given them in. Its
    // report prints them as they are, so a name holding a line break and "  Duration: ..."
    // would pass for a line of the report and fake the source's length; each whole name is
    // taken out of the error output before its lines are read (where several begin at one
    // place, the longest). Set before the first feedErrorOutput.
    void setNames(const QList<QByteArray>& names);
    // Bytes of the error output. True when they told the source's duration.
    bool feedErrorOutput(QByteArrayView bytes);
    // The error output has ended: what was held back in case it began a name is read.
    bool finishErrorOutput();

    TranscodeProgress progress() const { return m_progress; }
    // The transcoder wrote its last block ("progress=end").
    bool ended() const { return m_ended; }

private:
    // Splits incoming bytes into lines, holding at most kMaxLineLength of an open line.
    class Lines {
    public:
        template <typename OnLine> void feed(QByteArrayView bytes, OnLine onLine);

    private:
        QByteArray m_open;
        bool m_dropping = false; // inside a line already too long to keep
    };

    void readErrorBytes(QByteArrayView bytes);
    bool readProgressLine(QByteArrayView line);
    void readErrorLine(QByteArrayView line);

    // Values of the block being read; applied when it ends.
    struct Block {
        std::optional<qint64> outTimeUs;
        std::optional<qint64> outTimeMs;
        std::optional<qint64> outTime;
        std::optional<double> speed;
    };

    Lines m_outLines;
    Lines m_errLines;
    QList<QByteArray> m_names; // taken out of the error output
    QByteArray m_heldBack;     // the end of the error output, while it may begin a name
    Block m_block;
    TranscodeProgress m_progress;
    bool m_ended = false;
    bool m_inputReportDone = false; // the duration was found or the outputs began
};

} // namespace clipvane
