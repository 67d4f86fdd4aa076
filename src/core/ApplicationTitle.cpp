// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ApplicationTitle.h"

namespace clipvane {

namespace {

// Keeps one message-box title for the whole process, built from the product name on first use and
// replaced when SetApplicationTitle stores the shortened form. For the one-word "Clipvane" both
// are the same text.
QString& storedTitle() {
    static QString title = ProductName();
    return title;
}

QString cutLastWord(const QString& text) {
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

} // namespace

QString ProductName() {
    return QStringLiteral("Clipvane");
}

QString ShortenedApplicationTitle(const QString& productName) {
    // This cut comes before any length test, so even a short "One Two Three" becomes "One Two".
    QString title = cutLastWord(productName);
    while (title.size() > 40) {
        const QString shorter = cutLastWord(title);
        if (shorter == title)
            break; // one long word: nothing left to cut at a blank
        title = shorter;
    }
    return title;
}

void SetApplicationTitle() {
    storedTitle() = ShortenedApplicationTitle(ProductName());
}

QString ApplicationTitle() {
    return storedTitle();
}

} // namespace clipvane
