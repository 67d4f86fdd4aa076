#include "batch/NamePattern.h"

namespace clipvane {

NamePattern::NamePattern(const QString& pattern)
    : m_all(pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
    if (!m_all) {
        // Square brackets are ordinary characters in these patterns, not sets.
        QString escaped = pattern;
        escaped.replace(QLatin1Char('['), QLatin1String("[[]"));
        m_regex = QRegularExpression::fromWildcard(escaped, Qt::CaseInsensitive);
    }
}

bool NamePattern::matches(QStringView name) const {
    return m_all || m_regex.match(name).hasMatch();
}

} // namespace clipvane
