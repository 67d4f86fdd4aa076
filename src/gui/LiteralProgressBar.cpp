// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/LiteralProgressBar.h"

namespace clipvane {

LiteralProgressBar::LiteralProgressBar(QWidget* parent)
    : QProgressBar(parent) {}

QString LiteralProgressBar::text() const {
    // As the plain bar does: no text while the bar has no range or has been reset.
    if ((minimum() == 0 && maximum() == 0) || value() < minimum())
        return QString();
    return format();
}

} // namespace clipvane
