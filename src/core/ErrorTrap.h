// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace clipvane {

// Title of the error report's message box.
QString ErrorReportTitle();

// The support address named at the end of every error report (a build setting).
QString SupportAddress();

// The report's text: description, CR LF, location text, "at line ", the step number,
// CR CR, and the plea to send a screenshot to the support address.
QString ErrorReportText(const QString& description, const QString& location, int line);

// The numbered-step error trap of a handler. Each statement of the handler runs as a
// step with its line number; a step that throws is reported with the handler's location
// text and that number, and the handler goes on with its next step. A failure deep
// inside a called procedure unwinds that procedure, so it is abandoned and reported with
// the caller's step number.
class ErrorTrap {
public:
    using Reporter = std::function<void(const QString& title, const QString& text)>;

    ErrorTrap(QString location, Reporter reporter)
        : m_location(std::move(location))
        , m_reporter(std::move(reporter)) {}

    // Runs one step. Returns true when it finished, false when it failed and was reported.
    template <typename Body> bool step(int line, Body&& body) {
        try {
            std::forward<Body>(body)();
            return true;
        } catch (const Failure& failure) {
            report(line, failure.description());
        } catch (const std::exception& error) {
            report(line, QString::fromUtf8(error.what()));
        } catch (...) {
            report(line, QStringLiteral("Unknown error"));
        }
        return false;
    }

    // Runs the test of a conditional. Returns its value; a test that fails is reported
    // and counts as true, so the handler goes on into the true branch.
    template <typename Condition> bool test(int line, Condition&& condition) {
        bool value = true;
        step(line, [&] { value = std::forward<Condition>(condition)(); });
        return value;
    }

    const QString& location() const { return m_location; }
    int failureCount() const { return m_failures; }

private:
    void report(int line, const QString& description);

    QString m_location;
    Reporter m_reporter;
    int m_failures = 0;
};

} // namespace clipvane
