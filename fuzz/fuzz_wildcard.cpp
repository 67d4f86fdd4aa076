// SPDX-License-Identifier: GPL-3.0-or-later
// The wildcard matching of the folder walk. The pattern is typed by the user ("Add All"
// builds it from the typed extension) and the names come from the file system. The input
// is a pattern, a line break and a name.

#include "FuzzCheck.h"

#include "batch/FolderWalk.h"
#include "batch/NamePattern.h"

#include <QList>

using namespace clipvane;

namespace {

QList<uint> Folded(const QString& text) {
    QList<uint> folded = text.toUcs4();
    for (uint& c : folded)
        c = QChar::toCaseFolded(c);
    return folded;
}

// The rule, worked out by dynamic programming over code points: reach[j] tells whether
// the pattern read so far can take the first j characters of the name. "*" takes any run
// of characters, "?" one character (a code point, not a half of a surrogate pair), every
// other character itself in any case; "*.*" takes every name.
bool Reference(const QString& pattern, const QString& name) {
    if (pattern == QLatin1String("*.*"))
        return true;
    const QList<uint> p = Folded(pattern);
    const QList<uint> n = Folded(name);
    QList<bool> reach(n.size() + 1, false);
    reach[0] = true;
    for (const uint c : p) {
        QList<bool> next(n.size() + 1, false);
        if (c == uint('*')) {
            bool any = false;
            for (qsizetype j = 0; j <= n.size(); ++j)
                next[j] = any = any || reach[j];
        } else {
            for (qsizetype j = 1; j <= n.size(); ++j)
                next[j] = reach[j - 1] && (c == uint('?') || c == n[j - 1]);
        }
        reach = std::move(next);
    }
    return reach[n.size()];
}

void Check(const QString& pattern, const QString& name) {
    const bool matched = NamePattern(pattern).matches(name);
    if (matched != Reference(pattern, name))
        fuzz::Fail("NamePattern agrees with the wildcard rule", __FILE__, __LINE__,
                   "  pattern: " + fuzz::Shown(pattern) + "\n  name:    " + fuzz::Shown(name) +
                       "\n  matched: " + (matched ? "yes" : "no"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::Bytes(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    if (lineEnd < 0)
        return 0;
    const QString pattern = QString::fromUtf8(input.left(lineEnd));
    const QString name = QString::fromUtf8(input.mid(lineEnd + 1));
    // A file name holds neither a separator nor a NUL.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return 0;

    Check(pattern, name);
    // A name is its own pattern, in any case, and "*" takes every name.
    FUZZ_CHECK(NamePattern(QStringLiteral("*")).matches(name));
    FUZZ_CHECK(NamePattern(QStringLiteral("*.*")).matches(name));
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        FUZZ_CHECK(NamePattern(name).matches(name));
        FUZZ_CHECK(NamePattern(name.toUpper()).matches(name) == Reference(name.toUpper(), name));
    }
    // "Add All" builds its pattern from the typed extension, with or without its dot or
    // its "*."; asking again with the pattern built changes nothing.
    const QString typed = AddAllPattern(pattern);
    FUZZ_CHECK(typed.startsWith(QLatin1String("*.")));
    FUZZ_CHECK_EQ(AddAllPattern(typed), typed);
    Check(typed, name);
    return 0;
}
