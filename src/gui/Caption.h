// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QAbstractButton;

namespace clipvane {

// Gives a button its caption with an Alt-key mnemonic marked by "&"; its accessible name
// is the caption as read, without the marker.
void SetCaption(QAbstractButton* button, const QString& marked);

// A button's caption as read and compared, without the mnemonic marker.
QString CaptionOf(const QAbstractButton* button);

} // namespace clipvane
