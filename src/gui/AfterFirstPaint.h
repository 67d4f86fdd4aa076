// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

namespace clipvane {

// Runs an action once the window's first frame has been painted and shown: work a start
// needs but its first sight of the window does not (reading FFmpeg's libraries) comes
// after that frame instead of delaying it. A window destroyed before its first paint
// never runs the action.
void AfterFirstPaint(QWidget* window, std::function<void()> action);

} // namespace clipvane
