// SPDX-License-Identifier: GPL-3.0-or-later
// The escaping of the command line's text output. The input is read as UTF-16 (so that
// every code unit, controls and lone surrogates included, can occur) and as file names
// arrive, bytes that need not be UTF-8 (LocalNameFromBytes): the escaped text holds no
// control character, so it is one line that cannot move the cursor, and unescaped as a
// shell reads $'...' it gives back exactly the bytes of the name it came from.

#include "FuzzCheck.h"

#include "cli/TerminalText.h"
#include "core/LocalName.h"

#include <cstring>
#include <optional>

using namespace clipvane;

namespace {

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The bytes an escaped text was made from; nullopt when it is no escaped text.
std::optional<QByteArray> Unescaped(const QString& escaped) {
    QByteArray bytes;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c != u'\\') {
            const qsizetype from = i;
            if (c.isHighSurrogate() && i + 1 < escaped.size() && escaped.at(i + 1).isLowSurrogate())
                ++i;
            bytes += escaped.mid(from, i - from + 1).toUtf8();
            continue;
        }
        if (++i >= escaped.size())
            return std::nullopt;
        switch (escaped.at(i).unicode()) {
        case u'n':
            bytes += '\n';
            break;
        case u'r':
            bytes += '\r';
            break;
        case u't':
            bytes += '\t';
            break;
        case u'\\':
            bytes += '\\';
            break;
        case u'x': {
            bool ok = false;
            const uint code = escaped.mid(i + 1, 2).toUInt(&ok, 16);
            if (!ok || i + 2 >= escaped.size())
                return std::nullopt;
            bytes += char(code);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return bytes;
}

// A lone surrogate that stands for no byte can come from no file name; it is written as
// U+FFFD, so it is compared as one.
QString AsNameOrReplaced(const QString& text) {
    QString name = text;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() && !(c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF))
            name[i] = QChar::ReplacementCharacter;
    }
    return name;
}

void Check(const QString& text) {
    const QString escaped = EscapedForTerminal(text);
    for (const QChar c : escaped)
        FUZZ_CHECK(!IsControl(c.unicode()));
    const std::optional<QByteArray> back = Unescaped(escaped);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK_EQ(*back, LocalNameBytes(AsNameOrReplaced(text)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    Check(LocalNameFromBytes(bytes));
    QString units(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(units.data(), bytes.constData(), size_t(units.size()) * sizeof(char16_t));
    Check(units);
    return 0;
}
