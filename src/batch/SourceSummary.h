// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/MediaFacts.h"

#include <QString>

namespace clipvane {

// What a source holds, in a few short lines for a person: its length; the picture's
// stored size and the size it is shown at, its codec, rate, depth, colour resolution,
// HDR and fields; each sound track and each subtitle track; its title, chapters, when
// (in local time) and where it was taken; and its size on disk. Parts the file does not
// have or does not say are left out. No line is much longer than 80 characters: long
// ones break between their parts, and many tracks go one to a line.
QString SourceSummary(const MediaFacts& facts, qint64 bytesOnDisk);

// Reads the file and describes it as SourceSummary does, or says why it cannot be read;
// empty when there is no file at path. Reads the file's header: call it off the window's
// thread.
QString DescribeSource(const QString& path);

} // namespace clipvane
