// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Mnemonic.h"

namespace clipvane {

QString WithoutMnemonic(const QString& marked) {
    QString plain;
    plain.reserve(marked.size());
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked.at(i) == QLatin1Char('&')) {
            // A marker at the very end marks nothing and is not shown either.
            if (++i == marked.size())
                break;
        }
        plain.append(marked.at(i));
    }
    return plain;
}

} // namespace clipvane
