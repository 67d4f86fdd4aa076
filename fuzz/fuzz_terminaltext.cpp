// SPDX-License-Identifier: GPL-3.0-or-later
// The escaping of the command line's text output. The input is read as UTF-16 (so that
// every code unit, controls and lone surrogates included, can occur) and as UTF-8 (as file
// names arrive): the escaped text holds no control character, so it is one line that
// cannot move the cursor, and it reads back as exactly the text it came from.

#include "FuzzCheck.h"

#include "cli/TerminalText.h"

#include <cstring>
#include <optional>

using namespace clipvane;

namespace {

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The text an escaped text was made from; nullopt when it is no escaped text.
std::optional<QString> Unescaped(const QString& escaped) {
    QString text;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c != u'\\') {
            text += c;
            continue;
        }
        if (++i >= escaped.size())
            return std::nullopt;
        switch (escaped.at(i).unicode()) {
        case u'n':
            text += u'\n';
            break;
        case u'r':
            text += u'\r';
            break;
        case u't':
            text += u'\t';
            break;
        case u'\\':
            text += u'\\';
            break;
        case u'x': {
            bool ok = false;
            const uint code = escaped.mid(i + 1, 2).toUInt(&ok, 16);
            if (!ok || i + 2 >= escaped.size())
                return std::nullopt;
            text += QChar(char16_t(code));
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return text;
}

void Check(const QString& text) {
    const QString escaped = EscapedForTerminal(text);
    for (const QChar c : escaped)
        FUZZ_CHECK(!IsControl(c.unicode()));
    const std::optional<QString> back = Unescaped(escaped);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK_EQ(*back, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    Check(QString::fromUtf8(bytes));
    QString units(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(units.data(), bytes.constData(), size_t(units.size()) * sizeof(char16_t));
    Check(units);
    return 0;
}
