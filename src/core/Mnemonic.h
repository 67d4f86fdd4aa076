// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

// A caption as the user reads it and the program compares it: the "&" that marks the
// following letter as the Alt-key mnemonic is dropped, and "&&" (a shown ampersand) reads
// as one "&".
QString WithoutMnemonic(const QString& marked);

} // namespace clipvane
