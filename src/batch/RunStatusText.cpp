#include "batch/RunStatusText.h"

#include <algorithm>
#include <cmath>

namespace clipvane {

QString DurationText(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString FileStatusText(int index, int total, const QString& fileName,
                       const TranscodeProgress& progress) {
    QString text = QStringLiteral("File %1 of %2: %3").arg(index).arg(total).arg(fileName);
    const int percent = PercentOf(progress);
    if (percent >= 0) {
        text += QStringLiteral(" · %1%").arg(percent);
        if (progress.speed > 0.0 && percent < 100) {
            const double left = static_cast<double>(progress.durationUs - progress.positionUs) /
                                1e6 / progress.speed;
            text += QStringLiteral(" · about ") +
                    DurationText(static_cast<qint64>(std::ceil(left))) + QStringLiteral(" left");
        }
    } else if (progress.positionUs >= 0) {
        text += QStringLiteral(" · ") + DurationText(progress.positionUs / 1000000) +
                QStringLiteral(" converted");
    }
    return text;
}

double RunFraction(int index, int total, const TranscodeProgress& progress) {
    if (total <= 0)
        return 0.0;
    const int percent = std::max(PercentOf(progress), 0);
    const double done = (index - 1) + percent / 100.0;
    return std::clamp(done / total, 0.0, 1.0);
}

} // namespace clipvane
