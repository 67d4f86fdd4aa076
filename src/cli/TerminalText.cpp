// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalText.h"

#include <algorithm>

namespace clipvane {

namespace {

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

} // namespace

QString EscapedForTerminal(QStringView text) {
    const auto plain = [](QChar c) {
        return !IsControl(c.unicode()) && c != u'\\' && !c.isSurrogate();
    };
    if (std::all_of(text.begin(), text.end(), plain))
        return text.toString();
    QString escaped;
    escaped.reserve(text.size() + 8);
    const auto hex = [&escaped](int value) {
        escaped += QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\n':
            escaped += QLatin1String("\\n");
            break;
        case u'\r':
            escaped += QLatin1String("\\r");
            break;
        case u'\t':
            escaped += QLatin1String("\\t");
            break;
        case u'\\':
            escaped += QLatin1String("\\\\");
            break;
        default:
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                escaped += c;
                escaped += text[++i];
            } else if (c.isSurrogate()) {
                // A byte of a name that is not UTF-8 (LocalNameFromBytes) is written as
                // the byte; any other lone surrogate has no byte and is not text either.
                const bool standing = c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
                if (standing)
                    hex(c.unicode() - 0xDC00);
                else
                    escaped += QChar::ReplacementCharacter;
            } else if (c.unicode() >= 0x80 && IsControl(c.unicode())) {
                // A C1 control as its two UTF-8 bytes, so that every "\xHH" is one byte.
                hex(0xC2);
                hex(c.unicode());
            } else if (IsControl(c.unicode())) {
                hex(c.unicode());
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

} // namespace clipvane
