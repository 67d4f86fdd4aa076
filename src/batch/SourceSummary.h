// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/MediaFacts.h"

#include <QString>

namespace clipvane {

// What a source holds, in a few lines for a person: its length, the picture's size and
// codec, the sound's codec, and its size on disk. Parts the file does not have or does not
// say are left out.
QString SourceSummary(const MediaFacts& facts, qint64 bytesOnDisk);

// Reads the file and describes it as SourceSummary does, or says why it cannot be read;
// empty when there is no file at path. Reads the file's header: call it off the window's
// thread.
QString DescribeSource(const QString& path);

} // namespace clipvane
