// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

// The product name the window and its messages carry.
QString ProductName();

// Shortens a product name for message-box titles: the last word is cut off, then words
// are cut while the result is longer than 40 characters. A name without a blank cannot
// be cut and is kept whole, so a one-word name stays a usable title.
QString ShortenedApplicationTitle(const QString& productName);

// Sets the title that message boxes without a title of their own carry.
void SetApplicationTitle();

// The title set by SetApplicationTitle (the product name before it runs).
QString ApplicationTitle();

} // namespace clipvane
