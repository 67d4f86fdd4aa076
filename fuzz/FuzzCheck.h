// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the fuzz targets: a failed property aborts with a message, which libFuzzer
// records as a finding and the corpus replay as a failed test.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace clipvane::fuzz {

// Printable form of a text for a failure message: control characters and everything past
// ASCII as escapes, so that the message shows exactly which characters were involved.
inline QByteArray Shown(const QString& text) {
    QByteArray shown = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\')
            shown += '\\' + QByteArray(1, char(u));
        else if (u >= 0x20 && u < 0x7F)
            shown += char(u);
        else
            shown += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return shown + '"';
}

inline QByteArray Shown(const QStringList& list) {
    QByteArray shown = "[";
    for (qsizetype i = 0; i < list.size(); ++i)
        shown += (i ? ", " : "") + Shown(list[i]);
    return shown + ']';
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line,
                              const QByteArray& detail = {}) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.constData());
    std::fflush(stderr);
    std::abort();
}

// The input as bytes, for the targets that read it as text.
inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace clipvane::fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::clipvane::fuzz::Fail(#condition, __FILE__, __LINE__);                                \
    } while (false)

// Compares two texts or lists and shows both when they differ.
#define FUZZ_CHECK_EQ(actual, expected)                                                            \
    do {                                                                                           \
        const auto& fuzzActual = (actual);                                                         \
        const auto& fuzzExpected = (expected);                                                     \
        if (!(fuzzActual == fuzzExpected))                                                         \
            ::clipvane::fuzz::Fail(#actual " == " #expected, __FILE__, __LINE__,                   \
                                   "  actual:   " + ::clipvane::fuzz::Shown(fuzzActual) +          \
                                       "\n  expected: " + ::clipvane::fuzz::Shown(fuzzExpected));  \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
