// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace clipvane {

// The fixed lists offered by the profile box and the custom-format boxes, in the order the
// boxes show them, and the first-start contents of those thirteen controls. Texts only:
// a value is passed on exactly as it stands here.
class Catalogue {
public:
    // The profile that takes its settings from the custom boxes.
    static QString customFormat();

    static const QStringList& profiles();      // Combo1, 33 items
    // The built-in profiles for today's devices, shown after those, behind a separator.
    static const QStringList& todayProfiles();
    // Whether a name is one of the built-in profiles of either group.
    static bool isBuiltIn(const QString& name);
    static const QStringList& videoCodecs();   // Combo2, 72 items
    static const QStringList& videoBitrates(); // Combo3, 7 items
    static const QStringList& audioCodecs();   // Combo4, 46 items
    static const QStringList& audioBitrates(); // Combo5, 8 items
    static const QStringList& sampleRates();   // Combo6, 4 items
    static const QStringList& frameRates();    // Combo7, 5 items
    static const QStringList& frameSizes();    // Combo8, 10 items
    static const QStringList& extensions();    // Combo9, 40 items

    // How a control stores its state as text: a box its text, a check box "0" or "1",
    // an option button "True" or "False".
    enum class ControlKind { Box, CheckBox, OptionButton };

    struct ControlDefault {
        QString key;     // settings key, "Op1".."Op13"
        QString control; // object name of the control
        ControlKind kind;
        QString value; // first-start text or state
    };

    // The thirteen controls in key order, Op1 first.
    static const QList<ControlDefault>& controlDefaults();

    // The extension a Combo9 left empty after restoring falls back to.
    static QString defaultExtension();
};

} // namespace clipvane
