// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ErrorTrap.h"

#include <QGroupBox>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace clipvane {

struct ProfileFormValues;

class Dialogs;
class Settings;

// "Save Option": results go either to the folder in Text2 (Option3) or beside each
// source file (Option4). The choice and the folder text are stored as soon as they change.
// Below them, KeepFolders puts the results of a folder's files into the same folders below
// Text2 (usable with Option3 only), KeepDates gives each result its source's modification
// time, and SkipExisting leaves out the sources whose result already exists.
class OutputFolderArea : public QGroupBox {
    Q_OBJECT
public:
    static const QString kBrowseLocation;

    OutputFolderArea(Settings& settings, Dialogs& dialogs, ErrorTrap::Reporter reporter,
                     QWidget* parent = nullptr);

    // Stores both options and enables the folder box when Option3 is chosen. Runs on
    // every click of either option and when one is chosen by the program.
    void OptionClick();
    // Picks the output folder and puts it into Text2 with one trailing separator.
    void PushButton2_Click();
    // Enables the folder box exactly when Option3 is chosen.
    void updateFolderEnabled();
    // Shows the remembered choice of SkipExisting (off when none, or one that is no truth
    // value, is stored).
    void restoreSkipExisting();
    // The same for KeepFolders.
    void restoreKeepFolders();
    // The same for KeepDates, which is on when no truth value is stored.
    void restoreKeepDates();

    // The output choice as a run reads it: Option3, Option4, Text2, KeepFolders and
    // KeepDates.
    void readChoice(ProfileFormValues& values) const;
    bool skipExisting() const;

    // Start-up's restoring steps. An option set off is cleared even though it is one of an
    // exclusive pair, so that neither may be chosen, as the stored pair may say.
    void setFolderText(const QString& text);
    void setOption3(bool on);
    void setOption4(bool on);
    bool option3Chosen() const;
    void setFolderBoxEnabled(bool enabled);

    // The controls in the order Tab visits them; the buttons that show a hand under the
    // pointer; the surfaces that show the plain pointer.
    QList<QWidget*> tabChain() const;
    QList<QWidget*> buttons() const;
    QList<QWidget*> plainSurfaces() const;

private:
    void storeAtOnce(const QString& key, const QString& value);
    void restoreCheck(QCheckBox* box, const QString& key, bool byDefault = false);

    Settings& m_settings;
    Dialogs& m_dialogs;
    ErrorTrap::Reporter m_reporter;
    bool m_writeFailureShown = false;

    QRadioButton* Option3;
    QRadioButton* Option4;
    QWidget* Frame6;
    QLineEdit* Text2;
    QPushButton* PushButton2;
    QCheckBox* KeepFolders;
    QCheckBox* KeepDates;
    QCheckBox* SkipExisting;
};

} // namespace clipvane
