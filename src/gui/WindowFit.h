// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace clipvane {

// The place and size a window takes on a screen so that all of it, its frame included,
// lies in the screen's free area: a size larger than the area is cut to it (never below
// the window's minimum), and a place that puts any part outside is moved in, by as little
// as it takes. A window that fits keeps its place and size. When even the minimum size
// does not fit, the window's top left corner stays in view, where its title bar and first
// controls are.
// geometry: the window without its frame; frame: the frame's width on each side;
// available: the screen's free area; minimum: the smallest size the window takes.
QRect FitWindowToArea(const QRect& geometry, const QMargins& frame, const QRect& available,
                      const QSize& minimum);

} // namespace clipvane
