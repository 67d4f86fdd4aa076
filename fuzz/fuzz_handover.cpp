// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of the message a second start sends to the running window: a length field,
// the line "clipvane-open 1" and NUL-ended paths, each the bytes of a name (UTF-8 or not). Anyone
// who can reach the socket can send anything; a malformed message must be refused as a whole.

#include "FuzzCheck.h"

#include "app/HandOver.h"
#include "core/LocalName.h"

using namespace clipvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray message = fuzz::Bytes(data, size);

    // The size is read from the first four bytes alone.
    const std::optional<qint64> announced = HandOverSize(message);
    FUZZ_CHECK(announced.has_value() == (message.size() >= 4));
    if (announced)
        FUZZ_CHECK(*announced >= 4 && HandOverSize(message.left(4)) == announced);

    const std::optional<QStringList> paths = DecodeHandOver(message);
    if (paths) {
        // Only a whole, well-formed message within the limit is read, and it holds only
        // absolute paths, none empty, none holding a NUL: exactly what a start sends.
        FUZZ_CHECK(message.size() <= kHandOverLimit && announced == message.size());
        for (const QString& path : *paths) {
            FUZZ_CHECK(path.startsWith(QLatin1Char('/')));
            FUZZ_CHECK(!path.contains(QChar(0)));
        }
        FUZZ_CHECK(EncodeHandOver(*paths) == message);
        // Any message cut short or run on is refused.
        FUZZ_CHECK(!DecodeHandOver(message.chopped(1)));
        FUZZ_CHECK(!DecodeHandOver(message + '\0'));
    }

    // Paths made from the input, in the form a start sends them, come back unchanged.
    QStringList sent;
    for (const QByteArray& part : message.split('\0')) {
        if (!part.isEmpty())
            sent.append(QLatin1Char('/') + LocalNameFromBytes(part));
    }
    const QByteArray encoded = EncodeHandOver(sent);
    if (encoded.size() <= kHandOverLimit) {
        FUZZ_CHECK(HandOverSize(encoded) == encoded.size());
        const std::optional<QStringList> back = DecodeHandOver(encoded);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK_EQ(*back, sent);
    }
    return 0;
}
