/*
 * Gathers six square PNG resources into one icon; 16 loads :/icons/clipvane-16.png, for example.
 */
#include "app/ui/ApplicationIcon.h"

namespace clipvane {

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/clipvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace clipvane
