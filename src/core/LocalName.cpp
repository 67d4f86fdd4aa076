// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LocalName.h"

#include <QUrl>

namespace clipvane {

namespace {

constexpr char16_t kFirstStanding = 0xDC80;
constexpr char16_t kLastStanding = 0xDCFF;

bool IsStanding(char16_t c) {
    return c >= kFirstStanding && c <= kLastStanding;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence starting at `at`, or 0. Follows the table of
// well-formed sequences: no overlong forms, no encoded surrogates, nothing past U+10FFFF.
qsizetype ValidSequenceAt(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    qsizetype length = 0;
    // Bounds of the second byte, narrowed below for four lead bytes: E0 80 80 would be overlong,
    // ED A0 80 would encode the surrogate U+D800, and F4 90 80 80 would lie past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end for a sequence cut
    // short.
    if (at + length > bytes.size())
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!IsContinuation(byte(i)))
            return 0;
    }
    return length;
}

} // namespace

QString LocalNameFromBytes(QByteArrayView bytes) {
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            name.append(QChar(lead));
            ++at;
            continue;
        }
        const qsizetype length = ValidSequenceAt(bytes, at);
        if (length == 0 || !bytes.sliced(at, length).isValidUtf8()) {
            // Only this one byte is consumed, and the next is tried as a fresh start: E2 82 41
            // becomes U+DCE2, U+DC82 and "A".
            name.append(QChar(char16_t(0xDC00 + lead)));
            ++at;
            continue;
        }
        name.append(QString::fromUtf8(bytes.sliced(at, length)));
        at += length;
    }
    return name;
}

bool HoldsNonUtf8Bytes(QStringView name) {
    // A standing byte is a low surrogate with no high one before it.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode()))
            ++i;
        else if (IsStanding(c))
            return true;
    }
    return false;
}

QByteArray LocalNameBytes(QStringView name) {
    if (!HoldsNonUtf8Bytes(name))
        return name.toUtf8();
    QByteArray bytes;
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
    // units.
    bytes.reserve(name.size() * 3);
    qsizetype from = 0; // start of the run of ordinary text not yet written
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            // The pair stays inside the pending run, so toUtf8 sees both halves together.
            ++i;
        } else if (IsStanding(c)) {
            bytes.append(name.sliced(from, i - from).toUtf8());
            bytes.append(char(c - 0xDC00));
            from = i + 1;
        }
    }
    bytes.append(name.sliced(from).toUtf8());
    return bytes;
}

QString LocalNameOfFileUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    const QString decoded = url.toLocalFile();
    // A name that really contains U+FFFD also goes on from here, and comes out the same, since its
    // bytes EF BF BD are valid UTF-8.
    if (!decoded.contains(QChar::ReplacementCharacter))
        return decoded;
    // QUrl keeps a sequence that is not UTF-8 percent-encoded, so the path's bytes are
    // still there to be read.
    const QString host = url.host();
    const QString path = LocalNameFromBytes(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    // A host is put back in front, as in "//server/share/clip.mp4".
    return host.isEmpty() ? path : QStringLiteral("//") + host + path;
}

QUrl LocalFileUrl(const QString& path) {
    if (!HoldsNonUtf8Bytes(path))
        return QUrl::fromLocalFile(path);
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    // "/" is left unencoded so that it still separates folders. The byte E9 is already "%E9" here;
    // setPath's default mode would take that "%" as a literal character and encode it again.
    url.setPath(QString::fromLatin1(LocalNameBytes(path).toPercentEncoding("/")),
                QUrl::TolerantMode);
    return url;
}

QString ShownLocalName(const QString& name) {
    if (!HoldsNonUtf8Bytes(name))
        return name;
    // Each replacement is one unit for one unit, so positions stay the same, but the result can no
    // longer name the file.
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < shown.size() &&
            QChar::isLowSurrogate(shown[i + 1].unicode()))
            ++i;
        else if (IsStanding(c))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace clipvane
