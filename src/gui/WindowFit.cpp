// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowFit.h"

#include <algorithm>

namespace clipvane {

namespace {

// The start of a span of the given length within [low, high), moved in as little as it
// takes; the low end wins when the span is longer than the room.
int Place(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

QRect FitWindowToArea(const QRect& geometry, const QMargins& frame, const QRect& available,
                      const QSize& minimum) {
    const QRect room = available.marginsRemoved(frame);
    const QSize size = geometry.size().boundedTo(room.size()).expandedTo(minimum);
    const int x = Place(geometry.x(), size.width(), room.left(), room.left() + room.width());
    const int y = Place(geometry.y(), size.height(), room.top(), room.top() + room.height());
    return QRect(QPoint(x, y), size);
}

} // namespace clipvane
