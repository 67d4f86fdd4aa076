// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/NamePattern.h"

namespace clipvane {

namespace {

constexpr uint kAnyRun = '*';
constexpr uint kAnyOne = '?';

// Code points, not UTF-16 units, so that "?" takes a character outside the first plane
// whole.
QList<uint> Folded(QStringView text) {
    QList<uint> folded = text.toUcs4();
    for (uint& c : folded)
        c = QChar::toCaseFolded(c);
    return folded;
}

} // namespace

NamePattern::NamePattern(const QString& pattern)
    : m_all(pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
    , m_folded(Folded(pattern)) {}

// Matches from the left, remembering only the last "*" seen: on a mismatch that star takes
// one more character and matching resumes after it. An earlier star never needs to take
// more, so the work is at most the product of the two lengths. (A backtracking regular
// expression can take exponential time on a pattern of many stars, and then gives up and
// reports no match.)
bool NamePattern::matches(QStringView name) const {
    if (m_all)
        return true;
    const QList<uint> text = Folded(name);
    const QList<uint>& pattern = m_folded;
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype star = -1;    // the last "*" seen
    qsizetype starTook = 0; // where the text it takes ends
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == kAnyRun) {
            star = p++;
            starTook = t;
        } else if (p < pattern.size() && (pattern[p] == kAnyOne || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++starTook;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kAnyRun)
        ++p;
    return p == pattern.size();
}

} // namespace clipvane
