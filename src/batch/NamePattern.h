// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace clipvane {

// A file-name wildcard as the platform's file dialogs read it: letters match in any case,
// "*" stands for any run of characters (also none), "?" for one character, every other
// character for itself, and "*.*" takes every name, also one without a dot.
class NamePattern {
public:
    explicit NamePattern(const QString& pattern);

    bool matches(QStringView name) const;

private:
    bool m_all;
    QList<uint> m_folded; // the pattern's code points, case-folded
};

} // namespace clipvane
