// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ErrorTrap.h"

#ifndef CLIPVANE_SUPPORT_ADDRESS
// Builds the title and text of an error report and passes both to the trap's reporter when a step
// fails.
#define CLIPVANE_SUPPORT_ADDRESS "support@clipvane.example"
#endif

namespace clipvane {

QString ErrorReportTitle() {
    return QStringLiteral("Application Error");
}

QString SupportAddress() {
    return QStringLiteral(CLIPVANE_SUPPORT_ADDRESS);
}

QString ErrorReportText(const QString& description, const QString& location, int line) {
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + SupportAddress();
}

void ErrorTrap::report(int line, const QString& description) {
    // Counted first, so a trap without a reporter still counts.
    ++m_failures;
    if (m_reporter)
        m_reporter(ErrorReportTitle(), ErrorReportText(description, m_location, line));
}

} // namespace clipvane
