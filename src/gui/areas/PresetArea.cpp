// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/PresetArea.h"

#include "core/ApplicationTitle.h"
#include "core/Failure.h"
#include "gui/Dialogs.h"
#include "gui/areas/FormatFrames.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileDescription.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"

namespace clipvane {

namespace {

const QString kSaveTitle = QStringLiteral("Save as Preset");

} // namespace

PresetArea::PresetArea(FormatFrames& formats, Dialogs& dialogs, QString folder, QObject* parent)
    : QObject(parent)
    , m_formats(formats)
    , m_dialogs(dialogs)
    , m_store(std::move(folder)) {
    setObjectName(QStringLiteral("PresetArea"));
    m_shown = m_formats.profileIndex();
    connect(&m_formats, &FormatFrames::profileIndexChanged, this, [this](int index) {
        m_previous = m_shown;
        m_shown = index;
        // A preset chosen by the program (the remembered choice at start-up) finds its
        // values in the boxes already; the profile it starts from is in its file alone.
        if (m_formats.presetChosen()) {
            const PresetFile::Read read = m_store.load(m_formats.profileText());
            m_formats.setBasedOn(read.values ? read.values->BasedOn : QString());
        }
    });
    // A choice of the user's only: restoring the remembered profile at start-up leaves the
    // custom boxes with the values they had when the window closed.
    connect(&m_formats, &FormatFrames::profileActivated, this, &PresetArea::profileChosen);
    connect(&m_formats, &FormatFrames::savePresetClicked, this, &PresetArea::savePreset);
    connect(&m_formats, &FormatFrames::deletePresetClicked, this, &PresetArea::deletePreset);
    // A preset's item tells what its values make; one that cannot be read tells nothing.
    m_formats.setPresetDescription([this](const QString& name) {
        const PresetFile::Read read = m_store.load(name);
        if (!read.values)
            return QString();
        try {
            return ProfileDescription::of(Catalogue::customFormat(), *read.values);
        } catch (const Failure&) {
            return QString();
        }
    });
}

void PresetArea::fillProfileBox() {
    m_formats.setPresetNames(m_store.names());
    m_shown = m_formats.profileIndex();
}

void PresetArea::profileChosen(int index) {
    if (!m_formats.presetChosen() || index != m_formats.profileIndex())
        return;
    const QString name = m_formats.profileItemText(index);
    const PresetFile::Read read = m_store.load(name);
    if (read.values) {
        m_formats.applyCustomValues(*read.values);
        return;
    }
    tell(QStringLiteral("The preset \"%1\" cannot be used: %2.").arg(name, read.error));
    // Back to what the box showed before, so that a run never converts with a preset
    // whose values did not reach the boxes.
    const int back =
        m_previous >= 0 && m_previous != index
            ? m_previous
            : static_cast<int>(Catalogue::profiles().indexOf(Catalogue::customFormat()));
    m_formats.setProfileIndex(back);
    // A preset whose file is gone leaves the list.
    if (!m_store.contains(name))
        fillProfileBox();
}

void PresetArea::savePreset() {
    const bool preset = m_formats.presetChosen();
    const QString current = preset ? m_formats.profileText() : QString();
    // From one of today's profiles, the preset starts as that profile: its codecs and
    // rates in the boxes, its way of encoding and its limits kept.
    const QString base = m_formats.profileForRun();
    const bool fromToday = !preset && Catalogue::todayProfiles().contains(base);
    const std::optional<QString> answer = m_dialogs.inputText(
        kSaveTitle,
        fromToday ? QStringLiteral("Name of the preset that starts from \"%1\":").arg(base)
                  : QStringLiteral("Name of the preset for these Custom Format settings:"),
        current);
    if (!answer)
        return;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return;
    if (const QString why = PresetStore::nameProblem(name); !why.isEmpty()) {
        tell(why);
        return;
    }
    ProfileFormValues values = m_formats.customValues();
    if (fromToday)
        values = ProfileTable::boxesFor(base, values);
    if (const QString why = PresetFile::problemWith(values); !why.isEmpty()) {
        tell(QStringLiteral("These settings cannot be kept as a preset: %1.").arg(why));
        return;
    }
    if (m_store.contains(name) &&
        !m_dialogs.question(kSaveTitle,
                            QStringLiteral("A preset named \"%1\" exists. Replace it?").arg(name)))
        return;
    try {
        m_store.save(name, values);
    } catch (const Failure& failure) {
        tell(failure.description());
        return;
    }
    fillProfileBox();
    // The saved preset becomes the choice, with its values in the boxes.
    const int index = m_formats.findProfile(name);
    if (index >= 0)
        m_formats.setProfileIndex(index);
    m_formats.applyCustomValues(values);
}

void PresetArea::deletePreset() {
    if (!m_formats.presetChosen())
        return;
    const QString name = m_formats.profileText();
    if (!m_dialogs.question(ApplicationTitle(),
                            QStringLiteral("Delete the preset \"%1\"?").arg(name)))
        return;
    try {
        m_store.remove(name);
    } catch (const Failure& failure) {
        tell(failure.description());
        return;
    }
    fillProfileBox();
    // The boxes keep the deleted preset's values, as "Custom Format".
    m_formats.selectProfile(Catalogue::customFormat());
}

void PresetArea::tell(const QString& text, bool warning) {
    m_dialogs.message(ApplicationTitle(), text,
                      warning ? Dialogs::Icon::Warning : Dialogs::Icon::None);
}

} // namespace clipvane
