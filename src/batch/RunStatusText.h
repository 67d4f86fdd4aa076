// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/TranscodeProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace clipvane {

// A span of whole seconds in words: "45 s", "1 min 20 s", "2 h 5 min".
QString DurationText(qint64 seconds);

// The status line while a file converts: "File 3 of 20: clip.avi", then, as the transcoder
// reports, "· 43% · about 1 min 20 s left" (the time left from the measured speed), or
// "· 2 min 10 s converted" when the source's duration is unknown.
QString FileStatusText(int index, int total, const QString& fileName,
                       const TranscodeProgress& progress);

// The status line while several files convert at once: "Files 3 and 4 of 20: a.avi, b.avi",
// then "· 43% · about 1 min 20 s left" for the whole run (what is done across the running
// files, the time left from the time spent so far).
QString RunningFilesText(const QList<int>& numbers, int total, const QStringList& fileNames,
                         double done, std::optional<qint64> secondsLeft);

// The whole run's share done, 0 to 1: the files before this one, and this one as far as
// it has got.
double RunFraction(int index, int total, const TranscodeProgress& progress);

} // namespace clipvane
