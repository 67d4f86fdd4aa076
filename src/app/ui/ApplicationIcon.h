#pragma once

#include <QIcon>

namespace clipvane {

// The program's own icon, in every size it ships.
QIcon ApplicationIcon();

} // namespace clipvane
