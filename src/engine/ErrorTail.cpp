// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ErrorTail.h"

#include <QStringList>

namespace clipvane {

ErrorTail::ErrorTail(qsizetype capacity)
    : m_capacity(capacity) {}

namespace {

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

} // namespace

void ErrorTail::append(const QByteArray& bytes) {
    m_bytes += bytes;
    if (m_bytes.size() > m_capacity) {
        const qsizetype cut = m_bytes.size() - m_capacity;
        // A cut right after a line break keeps the next line whole.
        m_frontCut = !IsLineBreak(m_bytes.at(cut - 1));
        m_bytes.remove(0, cut);
    }
}

QString ErrorTail::lastLines(int count) const {
    QStringList lines;
    qsizetype end = m_bytes.size();
    while (end > 0 && lines.size() < count) {
        qsizetype start = end;
        while (start > 0 && !IsLineBreak(m_bytes.at(start - 1)))
            --start;
        // A line cut by the bound at the front of the buffer is a fragment; drop it.
        if (start == 0 && m_frontCut)
            break;
        const QString line = QString::fromUtf8(m_bytes.mid(start, end - start)).trimmed();
        if (!line.isEmpty())
            lines.prepend(line);
        end = start - 1;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace clipvane
