// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ErrorTail.h"

#include <QStringList>

namespace clipvane {

ErrorTail::ErrorTail(qsizetype capacity)
    : m_capacity(capacity) {}

void ErrorTail::append(const QByteArray& bytes) {
    m_bytes += bytes;
    if (m_bytes.size() > m_capacity)
        m_bytes.remove(0, m_bytes.size() - m_capacity);
}

QString ErrorTail::lastLines(int count) const {
    QStringList lines;
    qsizetype end = m_bytes.size();
    while (end > 0 && lines.size() < count) {
        qsizetype start = end;
        while (start > 0 && m_bytes.at(start - 1) != '\n' && m_bytes.at(start - 1) != '\r')
            --start;
        // A line cut by the bound at the front of the buffer is a fragment; drop it.
        if (start == 0 && m_bytes.size() >= m_capacity)
            break;
        const QString line = QString::fromUtf8(m_bytes.mid(start, end - start)).trimmed();
        if (!line.isEmpty())
            lines.prepend(line);
        end = start - 1;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace clipvane
