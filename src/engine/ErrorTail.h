// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace clipvane {

// The end of a process's error output, kept in bounded memory however much it writes,
// so a failure can be told in the transcoder's own words.
class ErrorTail {
public:
    explicit ErrorTail(qsizetype capacity = 16 * 1024);

    void append(const QByteArray& bytes);
    void clear() {
        m_bytes.clear();
        m_frontCut = false;
    }

    // The last `count` non-empty lines, oldest first, joined with "\n". Progress lines
    // that end in a carriage return count as lines of their own.
    QString lastLines(int count = 5) const;

private:
    qsizetype m_capacity;
    QByteArray m_bytes;
    bool m_frontCut = false; // the bound cut the first kept line, which is then a fragment
};

} // namespace clipvane
