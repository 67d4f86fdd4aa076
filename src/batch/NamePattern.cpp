// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/NamePattern.h"

namespace clipvane {

namespace {

constexpr uint kAnyRun = '*';
constexpr uint kAnyOne = '?';

// Code points, not UTF-16 units, so that "?" takes a character outside the first plane
// whole. A surrogate without its partner counts as one character, U+FFFD, as in
// QString::toUcs4.
uint CodePointAt(QStringView text, qsizetype at, qsizetype* next) {
    const char16_t unit = text[at].unicode();
    *next = at + 1;
    if (!QChar::isSurrogate(unit))
        return unit;
    if (QChar::isHighSurrogate(unit) && *next < text.size() &&
        QChar::isLowSurrogate(text[*next].unicode()))
        return QChar::surrogateToUcs4(unit, text[(*next)++].unicode());
    return QChar::ReplacementCharacter;
}

uint Folded(uint c) {
    // Most names are ASCII, where folding only lowers the capitals.
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

QList<uint> FoldedCodePoints(QStringView text) {
    QList<uint> folded;
    folded.reserve(text.size());
    for (qsizetype at = 0; at < text.size();)
        folded.append(Folded(CodePointAt(text, at, &at)));
    return folded;
}

} // namespace

NamePattern::NamePattern(const QString& pattern)
    : m_all(pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
    , m_folded(FoldedCodePoints(pattern)) {}

// Matches from the left, remembering only the last "*" seen: on a mismatch that star takes
// one more character and matching resumes after it. An earlier star never needs to take
// more, so the work is at most the product of the two lengths. (A backtracking regular
// expression can take exponential time on a pattern of many stars, and then gives up and
// reports no match.) The name is read in place, a code point at a time: a folder walk asks
// this of every file, and a copy of each name would cost more than the matching.
bool NamePattern::matches(QStringView name) const {
    if (m_all)
        return true;
    const QList<uint>& pattern = m_folded;
    qsizetype p = 0;
    qsizetype t = 0;        // where the next character of the name starts
    qsizetype star = -1;    // the last "*" seen
    qsizetype starTook = 0; // where the text it takes ends
    while (t < name.size()) {
        if (p < pattern.size() && pattern[p] == kAnyRun) {
            star = p++;
            starTook = t;
            continue;
        }
        qsizetype next = 0;
        const uint c = Folded(CodePointAt(name, t, &next));
        if (p < pattern.size() && (pattern[p] == kAnyOne || pattern[p] == c)) {
            ++p;
            t = next;
        } else if (star >= 0) {
            p = star + 1;
            CodePointAt(name, starTook, &starTook);
            t = starTook;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kAnyRun)
        ++p;
    return p == pattern.size();
}

} // namespace clipvane
