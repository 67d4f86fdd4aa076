// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/PresetStore.h"

#include <QObject>

namespace clipvane {

class Dialogs;
class FormatFrames;

// The user's presets in the profile box: "Save as Preset..." keeps the custom boxes under
// a name, choosing a preset puts its values into the custom boxes (a preset then works as
// "Custom Format" does), and "Delete Preset" removes the chosen one. A preset file that
// cannot be used is told, and the box goes back to what it showed; nothing of such a
// file reaches the boxes.
class PresetArea : public QObject {
    Q_OBJECT
public:
    // folder: where the preset files are kept.
    PresetArea(FormatFrames& formats, Dialogs& dialogs, QString folder, QObject* parent = nullptr);

    const PresetStore& store() const { return m_store; }

    // Puts the saved presets into the profile box, after its catalogue items.
    void fillProfileBox();

    void savePreset();
    void deletePreset();
    // The user chose the profile box's item at index.
    void profileChosen(int index);

private:
    void tell(const QString& text, bool warning = true);

    FormatFrames& m_formats;
    Dialogs& m_dialogs;
    PresetStore m_store;
    int m_shown = -1;    // the profile box's item now
    int m_previous = -1; // and the one before it
};

} // namespace clipvane
