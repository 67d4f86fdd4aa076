// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/OutputFolderArea.h"

#include "core/Failure.h"
#include "core/PathHelpers.h"
#include "core/Settings.h"
#include "gui/Caption.h"
#include "gui/PickFolder.h"
#include "profiles/ProfileFormValues.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace clipvane {

// Builds the group of controls that decides where converted files go, and keeps that choice in the
// settings. The constructor creates the controls first and connects their signals last, so nothing
// is stored while the group is being built. Afterwards a change by the user or the program travels
// the same way: the control's signal reaches storeAtOnce, directly or through OptionClick, which
// also enables or disables the dependent controls. The two check boxes are restored with their
// signals blocked, while the folder text and the options are restored through the ordinary
// handlers. A run takes the result with readChoice and skipExisting.
const QString OutputFolderArea::kBrowseLocation =
    QStringLiteral("in Clipvane2021/08/31.Form1.PushButton2_Click ");

OutputFolderArea::OutputFolderArea(Settings& settings, Dialogs& dialogs,
                                   ErrorTrap::Reporter reporter, QWidget* parent)
    : QGroupBox(QStringLiteral("Save Option"), parent)
    , m_settings(settings)
    , m_dialogs(dialogs)
    , m_reporter(std::move(reporter)) {
    setObjectName(QStringLiteral("Frame1"));
    setAccessibleName(title());

    Option3 = new QRadioButton(this);
    Option4 = new QRadioButton(this);
    Frame6 = new QWidget(this);
    Text2 = new QLineEdit(Frame6);
    PushButton2 = new QPushButton(QStringLiteral("..."), Frame6);
    KeepFolders = new QCheckBox(this);
    KeepDates = new QCheckBox(this);
    SkipExisting = new QCheckBox(this);

    Option3->setObjectName(QStringLiteral("Option3"));
    Option4->setObjectName(QStringLiteral("Option4"));
    Frame6->setObjectName(QStringLiteral("Frame6"));
    Text2->setObjectName(QStringLiteral("Text2"));
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    KeepFolders->setObjectName(QStringLiteral("KeepFolders"));
    SetCaption(KeepFolders, QStringLiteral("Kee&p the folders' structure"));
    KeepFolders->setAccessibleName(CaptionOf(KeepFolders));
    KeepFolders->setToolTip(
        QStringLiteral("The results of the files added from a folder go to the same folders below "
                       "the output folder; files added on their own go to the output folder "
                       "itself"));
    KeepDates->setObjectName(QStringLiteral("KeepDates"));
    SetCaption(KeepDates, QStringLiteral("Keep the files' &dates"));
    KeepDates->setAccessibleName(CaptionOf(KeepDates));
    KeepDates->setToolTip(
        QStringLiteral("Each result takes its source's modification time, so that galleries and "
                       "file managers sort the results as they sorted the sources"));
    KeepDates->setChecked(true);
    SkipExisting->setObjectName(QStringLiteral("SkipExisting"));
    SetCaption(SkipExisting, QStringLiteral("S&kip files whose result already exists"));
    SkipExisting->setAccessibleName(CaptionOf(SkipExisting));
    SkipExisting->setToolTip(
        QStringLiteral("A source whose result name (without a number added) already exists is not "
                       "converted again"));
    SetCaption(Option3, QStringLiteral("Save results to &this folder:"));
    SetCaption(Option4, QStringLiteral("Save results in folder of &original file"));
    Frame6->setAccessibleName(CaptionOf(Option3));
    Text2->setAccessibleName(CaptionOf(Option3));
    PushButton2->setAccessibleName(PushButton2->text());
    PushButton2->setToolTip(QStringLiteral("Choose the output folder"));
    PushButton2->setAutoDefault(true); // Enter and Return press it, as Space does
    PushButton2->setFixedWidth(PushButton2->fontMetrics().horizontalAdvance(QStringLiteral("...")) +
                               28);

    auto* folderRow = new QHBoxLayout(Frame6);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->addWidget(Text2, 1);
    folderRow->addWidget(PushButton2);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Option3, 0, 0);
    layout->addWidget(Frame6, 1, 0);
    layout->addWidget(Option4, 2, 0);
    layout->addWidget(KeepFolders, 3, 0);
    layout->addWidget(KeepDates, 4, 0);
    layout->addWidget(SkipExisting, 5, 0);

    // A program change of the selection counts as a click, as the user's does.
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OptionClick();
    });
    connect(Option4, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OptionClick();
    });
    connect(Text2, &QLineEdit::textChanged, this,
            [this](const QString& text) { storeAtOnce(QStringLiteral("Text2"), text); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(SkipExisting, &QCheckBox::toggled, this,
            [this](bool on) { storeAtOnce(QStringLiteral("SkipExisting"), TruthText(on)); });
    connect(KeepFolders, &QCheckBox::toggled, this,
            [this](bool on) { storeAtOnce(QStringLiteral("KeepFolders"), TruthText(on)); });
    connect(KeepDates, &QCheckBox::toggled, this,
            [this](bool on) { storeAtOnce(QStringLiteral("KeepDates"), TruthText(on)); });
}

void OutputFolderArea::readChoice(ProfileFormValues& values) const {
    values.Option3 = Option3->isChecked();
    values.Option4 = Option4->isChecked();
    values.Text2 = Text2->text();
    values.KeepFolders = KeepFolders->isChecked();
    values.KeepDates = KeepDates->isChecked();
}

bool OutputFolderArea::skipExisting() const {
    return SkipExisting->isChecked();
}

void OutputFolderArea::setFolderText(const QString& text) {
    // A text that differs from the present one emits textChanged and is thereby written back to
    // the settings.
    Text2->setText(text);
}

namespace {

// Choosing an option clears the other of its pair and runs its change handling; clearing
// it changes nothing else.
void SetOption(QRadioButton* option, bool on) {
    if (on) {
        // An option that is chosen already emits no signal, so OptionClick does not run again.
        option->setChecked(true);
        return;
    }
    if (!option->isChecked())
        return;
    // Qt refuses to uncheck the chosen button of an exclusive group, so exclusivity is lifted for
    // the moment of clearing. The handlers ignore toggled(false), so nothing is stored and Frame6
    // keeps its enabled state.
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

} // namespace

void OutputFolderArea::setOption3(bool on) {
    SetOption(Option3, on);
}

void OutputFolderArea::setOption4(bool on) {
    SetOption(Option4, on);
}

bool OutputFolderArea::option3Chosen() const {
    return Option3->isChecked();
}

void OutputFolderArea::setFolderBoxEnabled(bool enabled) {
    // Holds only until the next updateFolderEnabled, which sets Frame6 from Option3 again.
    Frame6->setEnabled(enabled);
}

QList<QWidget*> OutputFolderArea::tabChain() const {
    return {Option3, Text2, PushButton2, Option4, KeepFolders, KeepDates, SkipExisting};
}

QList<QWidget*> OutputFolderArea::buttons() const {
    return {PushButton2};
}

QList<QWidget*> OutputFolderArea::plainSurfaces() const {
    // In a const method this points to a const object, while the list holds plain QWidget
    // pointers, hence the cast.
    return {const_cast<OutputFolderArea*>(this), Frame6, Text2};
}

void OutputFolderArea::restoreCheck(QCheckBox* box, const QString& key, bool byDefault) {
    bool on = byDefault;
    try {
        on = ToTruth(m_settings.read(key, TruthText(byDefault)));
    } catch (const Failure&) {
        // A value that is no truth value counts as the default.
    }
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

void OutputFolderArea::restoreSkipExisting() {
    restoreCheck(SkipExisting, QStringLiteral("SkipExisting"));
}

void OutputFolderArea::restoreKeepFolders() {
    restoreCheck(KeepFolders, QStringLiteral("KeepFolders"));
}

void OutputFolderArea::restoreKeepDates() {
    restoreCheck(KeepDates, QStringLiteral("KeepDates"), true);
}

void OutputFolderArea::OptionClick() {
    // Both keys go to the disk together, in one write.
    m_settings.write(QStringLiteral("Option3"), TruthText(Option3->isChecked()));
    // A failed write is caught inside storeAtOnce, so the controls below are still brought in line
    // with the choice.
    storeAtOnce(QStringLiteral("Option4"), TruthText(Option4->isChecked()));
    updateFolderEnabled();
}

void OutputFolderArea::updateFolderEnabled() {
    Frame6->setEnabled(Option3->isChecked());
    // Beside its source a result is in its own folder already; the box keeps its state.
    KeepFolders->setEnabled(!Option4->isChecked());
}

void OutputFolderArea::PushButton2_Click() {
    ErrorTrap trap(kBrowseLocation, m_reporter);
    // Declared outside the steps because each of them reads or changes the same text.
    QString folder;
    trap.step(100, [&] {
        const QString lastFolder = m_settings.read(QStringLiteral("LastFolderDot"), QString());
        folder = PickFolder(m_dialogs, QStringLiteral("Please select folder:"), lastFolder);
    });
    // An empty folder ends the click here, with the remembered folder and Text2 unchanged.
    if (trap.test(102, [&] { return folder.isEmpty(); }))
        return;
    // Remembered before the separator is added: picking /home/out stores /home/out, while Text2
    // receives /home/out/. A folder that ends with the separator already gets no second one.
    trap.step(104, [&] { m_settings.writeNow(QStringLiteral("LastFolderDot"), folder); });
    if (trap.test(104, [&] { return !folder.endsWith(SeparatorOf()); }))
        trap.step(106, [&] { folder += SeparatorOf(); });
    // Setting the text also stores it under Text2, through textChanged.
    trap.step(108, [&] { Text2->setText(folder); });
}

void OutputFolderArea::storeAtOnce(const QString& key, const QString& value) {
    // These handlers have no error trap; a store that cannot be written is told once
    // instead of escaping the event handler (the value is kept and written later).
    try {
        m_settings.writeNow(key, value);
    } catch (const Failure& failure) {
        // The flag is shared by all keys and never reset, so after one report later failures stay
        // silent; otherwise typing a path could report at every letter. It is set before the
        // reporter is called, so a store that fails meanwhile is not reported either.
        if (!m_writeFailureShown && m_reporter) {
            m_writeFailureShown = true;
            m_reporter(ErrorReportTitle(), failure.description());
        }
    }
}

} // namespace clipvane
