// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ProgressParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace clipvane {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A whole run of decimal digits (no sign, no blanks) as a number.
std::optional<qint64> ParseDigits(QByteArrayView text) {
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), IsDigit))
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A signed count of microseconds, as "out_time_us" writes it.
std::optional<qint64> ParseMicroseconds(QByteArrayView text) {
    const bool negative = text.startsWith('-');
    const std::optional<qint64> value = ParseDigits(negative ? text.sliced(1) : text);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

// "9.84x", "   1x" or "1.2e+03x"; nullopt for "N/A" and anything else.
std::optional<double> ParseSpeed(QByteArrayView text) {
    if (!text.endsWith('x') || text.size() < 2)
        return std::nullopt;
    text.chop(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0.0)
        return std::nullopt;
    return value;
}

// Where the first of the names begins in bytes, and its length (the longest of those that
// begin there); -1 and 0 when none is in bytes.
std::pair<qsizetype, qsizetype> FirstName(const QByteArray& bytes, const QList<QByteArray>& names) {
    qsizetype at = -1;
    qsizetype length = 0;
    for (const QByteArray& name : names) {
        const qsizetype found = bytes.indexOf(name);
        if (found >= 0 && (at < 0 || found < at || (found == at && name.size() > length))) {
            at = found;
            length = name.size();
        }
    }
    return {at, length};
}

// The length of the longest end of bytes that a name begins with and goes on past: those
// bytes may be the start of a name whose rest has not arrived yet.
qsizetype NameStartAtEnd(const QByteArray& bytes, const QList<QByteArray>& names) {
    qsizetype longest = 0;
    for (const QByteArray& name : names)
        longest = std::max(longest, name.size() - 1);
    for (qsizetype length = std::min(bytes.size(), longest); length > 0; --length) {
        const QByteArrayView end = QByteArrayView(bytes).last(length);
        for (const QByteArray& name : names) {
            if (name.size() > length && name.startsWith(end))
                return length;
        }
    }
    return 0;
}

} // namespace

QStringList ProgressArguments() {
    return {QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-nostats")};
}

std::optional<qint64> ParseClockTime(QByteArrayView text) {
    const bool negative = text.startsWith('-');
    if (negative)
        text = text.sliced(1);
    const qsizetype firstColon = text.indexOf(':');
    // Up to 9 digits of hours (over 100,000 years) keep the count of microseconds below
    // the 64-bit limit; 10 digits could pass it.
    if (firstColon < 1 || firstColon > 9 || text.size() < firstColon + 6)
        return std::nullopt;
    const std::optional<qint64> hours = ParseDigits(text.first(firstColon));
    const std::optional<qint64> minutes = ParseDigits(text.sliced(firstColon + 1, 2));
    const std::optional<qint64> seconds = ParseDigits(text.sliced(firstColon + 4, 2));
    if (!hours || !minutes || !seconds || text.at(firstColon + 3) != ':' || *minutes > 59 ||
        *seconds > 59)
        return std::nullopt;
    qint64 micro = 0;
    const QByteArrayView rest = text.sliced(firstColon + 6);
    if (!rest.isEmpty()) {
        const QByteArrayView fraction = rest.sliced(1);
        if (rest.front() != '.' || fraction.isEmpty() ||
            !std::all_of(fraction.begin(), fraction.end(), IsDigit))
            return std::nullopt;
        // Microseconds are the finest the transcoder reports; further digits are dropped.
        qint64 scale = 100000;
        for (qsizetype i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10)
            micro += (fraction.at(i) - '0') * scale;
    }
    const qint64 total = ((*hours * 60 + *minutes) * 60 + *seconds) * 1000000 + micro;
    return negative ? -total : total;
}

std::optional<qint64> ParseDurationLine(QByteArrayView line) {
    line = line.trimmed();
    static constexpr QByteArrayView kKey("Duration:");
    if (!line.startsWith(kKey))
        return std::nullopt;
    QByteArrayView value = line.sliced(kKey.size());
    const qsizetype comma = value.indexOf(',');
    if (comma >= 0)
        value = value.first(comma);
    value = value.trimmed();
    if (value == QByteArrayView("N/A"))
        return qint64(-1);
    const std::optional<qint64> duration = ParseClockTime(value);
    if (!duration || *duration < 0)
        return std::nullopt;
    return duration;
}

template <typename OnLine> void ProgressParser::Lines::feed(QByteArrayView bytes, OnLine onLine) {
    while (!bytes.isEmpty()) {
        const auto stop =
            std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\n' || c == '\r'; });
        const qsizetype length = stop - bytes.begin();
        const QByteArrayView piece = bytes.first(length);
        const bool complete = stop != bytes.end();
        if (!m_dropping) {
            if (m_open.size() + length > kMaxLineLength) {
                m_open.clear();
                m_dropping = true;
            } else if (!complete) {
                m_open += piece;
            } else if (m_open.isEmpty()) {
                onLine(piece);
            } else {
                m_open += piece;
                onLine(QByteArrayView(m_open));
                m_open.clear();
            }
        }
        if (!complete)
            return;
        m_dropping = false;
        bytes = bytes.sliced(length + 1);
    }
}

bool ProgressParser::feed(QByteArrayView bytes) {
    bool blockEnded = false;
    m_outLines.feed(bytes, [&](QByteArrayView line) { blockEnded |= readProgressLine(line); });
    return blockEnded;
}

void ProgressParser::setNames(const QList<QByteArray>& names) {
    m_names.clear();
    for (const QByteArray& name : names) {
        if (name.isEmpty())
            continue;
        m_names.append(name);
    }
}

bool ProgressParser::feedErrorOutput(QByteArrayView bytes) {
    if (m_inputReportDone)
        return false;
    const qint64 before = m_progress.durationUs;
    if (m_names.isEmpty()) {
        readErrorBytes(bytes);
        return m_progress.durationUs != before;
    }
    m_heldBack += bytes;
    while (!m_inputReportDone) {
        // The first whole name in what arrived is cut out and the text before it read; the
        // last bytes, while they may begin a name, wait for what follows.
        const auto [at, length] = FirstName(m_heldBack, m_names);
        const qsizetype open = m_heldBack.size() - NameStartAtEnd(m_heldBack, m_names);
        if (at >= 0 && at < open) {
            readErrorBytes(QByteArrayView(m_heldBack).first(at));
            m_heldBack.remove(0, at + length);
            continue;
        }
        readErrorBytes(QByteArrayView(m_heldBack).first(open));
        m_heldBack.remove(0, open);
        break;
    }
    if (m_inputReportDone)
        m_heldBack.clear();
    return m_progress.durationUs != before;
}

bool ProgressParser::finishErrorOutput() {
    const qint64 before = m_progress.durationUs;
    // Nothing more comes: every whole name left is cut out, the first and longest first.
    while (!m_inputReportDone && !m_heldBack.isEmpty()) {
        const auto [at, length] = FirstName(m_heldBack, m_names);
        readErrorBytes(QByteArrayView(m_heldBack).first(at < 0 ? m_heldBack.size() : at));
        m_heldBack.remove(0, at < 0 ? m_heldBack.size() : at + length);
    }
    m_heldBack.clear();
    return m_progress.durationUs != before;
}

void ProgressParser::readErrorBytes(QByteArrayView bytes) {
    m_errLines.feed(bytes, [&](QByteArrayView line) { readErrorLine(line); });
}

void ProgressParser::readErrorLine(QByteArrayView line) {
    if (m_inputReportDone)
        return;
    // The first input's duration is the source's; what follows the inputs is about the
    // outputs, whose reports carry no duration of the source.
    if (const std::optional<qint64> duration = ParseDurationLine(line)) {
        m_progress.durationUs = *duration;
        m_inputReportDone = true;
        return;
    }
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.startsWith("Output #") || trimmed.startsWith("Stream mapping:"))
        m_inputReportDone = true;
}

bool ProgressParser::readProgressLine(QByteArrayView line) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return false;
    const QByteArrayView key = line.first(equals).trimmed();
    const QByteArrayView value = line.sliced(equals + 1).trimmed();
    if (key == QByteArrayView("out_time_us")) {
        m_block.outTimeUs = ParseMicroseconds(value);
    } else if (key == QByteArrayView("out_time_ms")) {
        // FFmpeg writes microseconds under this name too, despite it.
        m_block.outTimeMs = ParseMicroseconds(value);
    } else if (key == QByteArrayView("out_time")) {
        m_block.outTime = ParseClockTime(value);
    } else if (key == QByteArrayView("speed")) {
        m_block.speed = ParseSpeed(value);
        if (!m_block.speed)
            m_block.speed = 0.0; // "N/A": the speed is not known now
    } else if (key == QByteArrayView("progress")) {
        const std::optional<qint64> position =
            m_block.outTimeUs ? m_block.outTimeUs
                              : (m_block.outTimeMs ? m_block.outTimeMs : m_block.outTime);
        // Audio that starts a little before zero reports a negative time at first.
        if (position)
            m_progress.positionUs = std::max({m_progress.positionUs, *position, qint64(0)});
        if (m_block.speed)
            m_progress.speed = *m_block.speed;
        m_block = Block{};
        if (value == QByteArrayView("end"))
            m_ended = true;
        return true;
    }
    return false;
}

} // namespace clipvane
