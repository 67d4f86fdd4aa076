// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/RunStatusText.h"

#include <algorithm>
#include <cmath>

namespace clipvane {

// Words the status line of a run, for one file or for several at once, and works out the share
// done behind a single file's progress. Both status lines begin with the file numbers and names
// and pass their percentage through ShareText, which words the time left with DurationText. The
// time left comes from the transcoder's speed for one file, but from the caller for several.
QString DurationText(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    // From an hour up the odd seconds are dropped: 3725 s leave 125 s past the hour, giving "1 h 2
    // min".
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

namespace {

// " · 42%", then " · about 1 min 5 s left" when the time left is known and the share is not
// whole yet.
QString ShareText(int percent, std::optional<qint64> secondsLeft) {
    QString text = QStringLiteral(" · %1%").arg(percent);
    if (secondsLeft && percent < 100)
        text += QStringLiteral(" · about ") + DurationText(*secondsLeft) + QStringLiteral(" left");
    return text;
}

} // namespace

QString FileStatusText(int index, int total, const QString& fileName,
                       const TranscodeProgress& progress) {
    // The file name is filled in last, so a "%1" inside it is not taken for a place marker.
    QString text = QStringLiteral("File %1 of %2: %3").arg(index).arg(total).arg(fileName);
    const int percent = PercentOf(progress);
    if (percent >= 0) {
        std::optional<qint64> secondsLeft;
        // With 60 s of the source left at speed 2.0, 30 s remain; a speed of zero would divide by
        // zero, so it gives no estimate.
        if (progress.speed > 0.0 && percent < 100)
            secondsLeft = static_cast<qint64>(
                std::ceil(static_cast<double>(progress.durationUs - progress.positionUs) / 1e6 /
                          progress.speed));
        text += ShareText(percent, secondsLeft);
    } else if (progress.positionUs >= 0) {
        text += QStringLiteral(" · ") + DurationText(progress.positionUs / 1000000) +
                QStringLiteral(" converted");
    }
    return text;
}

QString RunningFilesText(const QList<int>& numbers, int total, const QStringList& fileNames,
                         double done, std::optional<qint64> secondsLeft) {
    QStringList counted;
    for (const int number : numbers)
        counted.append(QString::number(number));
    QString which =
        counted.size() == 1 ? QStringLiteral("File ") + counted.first() : QStringLiteral("Files ");
    // The numbers 3, 4 and 7 become "Files 3, 4 and 7".
    if (counted.size() > 1)
        which += QStringList(counted.mid(0, counted.size() - 1)).join(QStringLiteral(", ")) +
                 QStringLiteral(" and ") + counted.last();
    QString text =
        which + QStringLiteral(" of %1: ").arg(total) + fileNames.join(QStringLiteral(", "));
    // The cast cuts the fraction off, so 0.999 shows as 99% and 100% appears only when the whole
    // share is done.
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100.0);
    if (percent > 0 || secondsLeft)
        text += ShareText(percent, secondsLeft);
    return text;
}

double RunFraction(int index, int total, const TranscodeProgress& progress) {
    if (total <= 0)
        return 0.0;
    const int percent = std::max(PercentOf(progress), 0);
    // index counts from 1: file 3 of 20 at 50% gives (2 + 0.5) / 20 = 0.125.
    const double done = (index - 1) + percent / 100.0;
    return std::clamp(done / total, 0.0, 1.0);
}

} // namespace clipvane
