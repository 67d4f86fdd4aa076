// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

struct MediaFacts;

// Whether a source's pictures must be looked at to know whether they are interlaced:
// it is of a kind that is often interlaced whatever it says (MPEG-2, DV, MPEG program
// and transport streams, where flags are often missing or wrong), or it does not say
// and has television's 480, 576 or 1080 lines. Pictures of fewer than 480 lines are not
// television's, and a flag elsewhere is trusted.
bool NeedsPictureLook(const MediaFacts& facts);

// Looks at a few hundred pictures from the middle of the source with the transcoder's
// own detector (idet) and sets facts.scan, topFieldFirst and scanLooked: interlaced,
// telecined (a film's 3:2 pulldown: every fifth frame repeats a field) or progressive.
// Only where NeedsPictureLook says so; what was seen of a file is remembered while the
// file stays the same, so a source is looked at once however often it is read. A look
// that cannot be made leaves the facts as the file's flag gave them.
void LookAtPictures(MediaFacts& facts, const QString& path);

// What the detector's per-frame report (its metadata, one "lavfi.idet...=" line a frame)
// tells; exposed for tests. False when the report holds too few frames to tell.
bool ReadPictureLook(const QByteArray& report, MediaFacts& facts);

} // namespace clipvane
