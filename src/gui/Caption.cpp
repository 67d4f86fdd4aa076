// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Caption.h"

#include "core/Mnemonic.h"

#include <QAbstractButton>

namespace clipvane {

// Keeps the marked caption on the button itself and strips the marker on demand.
void SetCaption(QAbstractButton* button, const QString& marked) {
    button->setText(marked);
    // A later setText() alone would leave this name unchanged.
    button->setAccessibleName(WithoutMnemonic(marked));
}

QString CaptionOf(const QAbstractButton* button) {
    return WithoutMnemonic(button->text());
}

} // namespace clipvane
