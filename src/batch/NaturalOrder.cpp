// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/NaturalOrder.h"

#include <QChar>
#include <QString>

namespace clipvane {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The letter a character is compared as: lower case, and for a letter with an accent the
// letter it is written with. No character outside the digits folds onto a digit, so a run
// of digits and any other character always compare the same way round.
char16_t Folded(char16_t c) {
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    const QChar ch(c);
    char16_t base = c;
    if (ch.decompositionTag() == QChar::Canonical) {
        const QString parts = ch.decomposition();
        if (!parts.isEmpty())
            base = parts.at(0).unicode();
    }
    const char16_t folded = QChar(base).toCaseFolded().unicode();
    return IsDigit(folded) ? c : folded;
}

} // namespace

int NaturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char16_t ca = a[i].unicode();
        const char16_t cb = b[j].unicode();
        if (IsDigit(ca) && IsDigit(cb)) {
            // Compare the values of both runs: leading zeros aside, the longer run is the
            // larger number, and runs of one length compare digit by digit.
            while (i < a.size() && a[i] == u'0')
                ++i;
            while (j < b.size() && b[j] == u'0')
                ++j;
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && IsDigit(a[endA].unicode()))
                ++endA;
            while (endB < b.size() && IsDigit(b[endB].unicode()))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j)
                if (a[i] != b[j])
                    return a[i].unicode() < b[j].unicode() ? -1 : 1;
            j = endB;
            continue;
        }
        const char16_t fa = Folded(ca);
        const char16_t fb = Folded(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Equal but for case, accents or leading zeros: the codes decide.
    const int plain = a.compare(b);
    return plain < 0 ? -1 : (plain > 0 ? 1 : 0);
}

} // namespace clipvane
