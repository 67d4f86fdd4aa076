// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace clipvane {

class FixedLinesLabel;
struct ProfileFormValues;

// The profile frame and the two custom-format panels: Frame3 "Profile" on top, Frame4
// (video) and Frame5 (audio) side by side below it. Under the profile box a line says
// what the chosen profile makes (for "Custom Format" and a preset, what the custom boxes
// make), with the size estimate for the job list's files when there is one; each built-in
// profile's item has the same words as its tooltip. The window can place this widget
// as a whole, or take the three frames into its own layout; the controls are public so
// that start-up and shut-down can restore and save them by name.
class FormatFrames : public QWidget {
    Q_OBJECT
public:
    explicit FormatFrames(QWidget* parent = nullptr);

    // The three frames, for the window to place.
    QGroupBox* frame3() const { return Frame3; }
    QGroupBox* frame4() const { return Frame4; }
    QGroupBox* frame5() const { return Frame5; }

    // Appends every catalogue item to its box; clears nothing and selects nothing. The
    // profile box gets the catalogue's profiles, then behind a separator the profiles for
    // today's devices.
    void FillFormatLists();
    // Marks the custom-format items that the carried FFmpeg cannot write: shown disabled,
    // with the reason as their tooltip. This asks FFmpeg's libraries, which are loaded for
    // it if no one has yet; the window does it once it is on the screen. The line under
    // the profile box, which may ask the libraries too, is worded from then on.
    void markUnwritable();

    // Enables the twelve custom-format controls when the profile is "Custom Format" (or a
    // preset, which is a custom format of the user's own), disables them otherwise.
    // Contents, check states and selections stay as they are.
    void EnableCustomFormat();

    // Puts the user's presets after the built-in profiles, under a separator; with no
    // preset the profile box holds the built-in profiles only. The choice stays when its
    // item is still there.
    void setPresetNames(const QStringList& names);
    QStringList presetNames() const;
    // True when the chosen item of the profile box is one of the user's presets.
    bool presetChosen() const;
    // The profile a run converts with: "Custom Format" for a preset, whose values stand in
    // the custom boxes; otherwise the box's text.
    QString profileForRun() const;
    // Puts a whole set of custom values into the custom boxes at once, and the built-in
    // profile they start from (BasedOn), which a run with the chosen preset converts by.
    void applyCustomValues(const ProfileFormValues& values);
    // The built-in profile of today's group the chosen preset starts from; empty for one
    // of the custom boxes alone. Set by applyCustomValues, or (at start-up, when the boxes
    // hold the preset's values already) on its own.
    void setBasedOn(const QString& profile);
    // Whether the chosen profile is one a preset of one's own can start from: "Custom
    // Format", a preset, or one of today's built-in profiles.
    bool canSavePreset() const;

    // Puts what each built-in profile makes into its item's tooltip, once FFmpeg's
    // libraries are open; "Custom Format"'s follows the custom boxes. The profile box's
    // list does it as it opens. A preset's item gets the words describePreset gives.
    void describeProfileItems();
    void setPresetDescription(std::function<QString(const QString& preset)> describePreset);

    // What the line under the profile box ends with, for the profile a run would convert
    // with and the custom boxes: "about 1.2 GB for 14 files", or empty for nothing.
    using Estimator =
        std::function<QString(const QString& profile, const ProfileFormValues& values)>;
    void setSizeEstimate(Estimator estimate);
    // Words the line anew soon, once for a burst of calls: what the estimate reads changed.
    void sizeEstimateChanged();
    // The line under the profile box as it reads now.
    QString profileMakesText() const;

    // Selects the profile with exactly this text. An unknown text changes nothing and
    // answers false: the profile box only ever shows one of its own items or nothing.
    bool selectProfile(const QString& profile);

    // Sets the channel buttons, including the state where neither is selected (which an
    // exclusive pair of option buttons would otherwise refuse).
    void setChannels(bool mono, bool stereo);

    // The stored form of one of the thirteen remembered controls, by object name: a box's
    // text, the check state "0", "1" or "2" for a check box, "True"/"False" for an option
    // button.
    QString storedText(const QString& control) const;
    // Puts a stored form back through the control's own change handling. A value of the
    // wrong form (a profile outside the list, a check state that is no number from 0 to 2,
    // an option that is neither a truth word nor a number) throws Failure and leaves the
    // control as it was, so the caller's error trap reports it.
    void restoreText(const QString& control, const QString& text);

    // The texts and states of the custom controls as the profile mapping reads them, with
    // the built-in profile the chosen preset starts from. The output choice (Option3,
    // Option4, Text2) belongs to the window and stays unset.
    ProfileFormValues customValues() const;

    // The profile box, for the presets kept in it: its chosen item, an item's text, the
    // item of exactly this text (-1 when none; a separator is no item of any text).
    int profileIndex() const;
    QString profileText() const;
    QString profileItemText(int index) const;
    int findProfile(const QString& text) const;
    void setProfileIndex(int index);

    // The extension box's text, which start-up fills in when it is empty.
    QString extensionText() const;
    void setExtensionText(const QString& text);

    // The controls in the order Tab visits them; the buttons that show a hand under the
    // pointer; the surfaces that show the plain pointer.
    QList<QWidget*> tabChain() const;
    QList<QWidget*> buttons() const;
    QList<QWidget*> plainSurfaces() const;

signals:
    // The profile box's chosen item changed, by the user or the program.
    void profileIndexChanged(int index);
    // The user chose an item of the profile box.
    void profileActivated(int index);
    void savePresetClicked();
    void deletePresetClicked();

private:
    // Words the line and the custom item's tooltip anew after the current event, so that
    // a change of several boxes at once is told once.
    void scheduleProfileMakes();
    void updateProfileMakes();

    QString m_basedOn;
    Estimator m_sizeEstimate;
    std::function<QString(const QString&)> m_describePreset;
    QTimer* m_makesLater = nullptr;

    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;

    QComboBox* Combo1 = nullptr;             // profile
    QPushButton* SavePreset = nullptr;       // "Save as Preset..."
    QPushButton* DeletePreset = nullptr;     // "Delete Preset"
    FixedLinesLabel* ProfileMakes = nullptr; // what the chosen profile makes

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox* Combo2 = nullptr; // video codec
    QComboBox* Combo3 = nullptr; // video bit rate
    QComboBox* Combo7 = nullptr; // frame rate
    QComboBox* Combo8 = nullptr; // frame size
    QComboBox* Combo9 = nullptr; // extension
    QCheckBox* Check1 = nullptr; // SameQuality
    QCheckBox* Check2 = nullptr; // DeInterlace

    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label16 = nullptr;
    QComboBox* Combo4 = nullptr;     // audio codec
    QComboBox* Combo5 = nullptr;     // audio bit rate
    QComboBox* Combo6 = nullptr;     // sample rate
    QRadioButton* Option1 = nullptr; // Mono
    QRadioButton* Option2 = nullptr; // Stereo
};

} // namespace clipvane
