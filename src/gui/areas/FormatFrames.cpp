// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/FormatFrames.h"

#include "core/Failure.h"
#include "core/Settings.h"
#include "engine/CarriedFormats.h"
#include "engine/LibAv.h"
#include "gui/Caption.h"
#include "gui/FixedLinesLabel.h"
#include "gui/areas/ProfileBox.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileDescription.h"
#include "profiles/ProfileFormValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace clipvane {

namespace {

template <typename T> T* named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// Puts a remembered text into an editable box, choosing the matching item when there is one.
void setBoxText(QComboBox* box, const QString& text) {
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    box->setEditText(text);
}

// A check-box state as stored: 0 clear, 1 ticked, 2 grey.
void setCheckState(QCheckBox* box, const QString& stored) {
    const int state = ToInteger(stored);
    if (state < 0 || state > 2)
        throw Failure(QStringLiteral("Invalid property value"));
    box->setCheckState(state == 0   ? Qt::Unchecked
                       : state == 1 ? Qt::Checked
                                    : Qt::PartiallyChecked);
}

QString checkStateText(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Unchecked:
        return QStringLiteral("0");
    case Qt::Checked:
        return QStringLiteral("1");
    case Qt::PartiallyChecked:
        break;
    }
    return QStringLiteral("2");
}

// A restored state 2 shows the box grey, but a user's clicks only ever go between ticked
// and clear: a click on a grey box clears it, and no click makes a box grey.
class TwoStateCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {
        setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    }
};

QGroupBox* makeFrame(const QString& name, const QString& caption, QWidget* parent) {
    auto* frame = named(new QGroupBox(caption, parent), name);
    frame->setAccessibleName(caption);
    return frame;
}

QComboBox* setUpBox(QComboBox* box, const QString& name, bool editable) {
    named(box, name);
    box->setEditable(editable);
    // Typed values are used as typed; a typed text must never become a new item.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    // Sized by a count of characters instead of by measuring every item: measuring lays out
    // the text of every item of every box, about a tenth of the start-up time.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    return box;
}

QComboBox* makeBox(const QString& name, bool editable, QWidget* parent) {
    return setUpBox(new QComboBox(parent), name, editable);
}

// A label beside a box: the box takes the label's text as its accessible name, and the
// label's buddy points at the box.
QLabel* labelFor(const QString& name, const QString& text, QWidget* control, QWidget* parent) {
    auto* label = named(new QLabel(text, parent), name);
    label->setBuddy(control);
    control->setAccessibleName(text);
    return label;
}

// Fills a box without choosing anything: a combo box picks its first item when it gets
// its first items, which would look like a restored choice. With separated, the items
// come after a separator, as a group of their own.
void appendItems(QComboBox* box, const QStringList& items, bool separated = false) {
    const int indexBefore = box->currentIndex();
    const QString textBefore = box->currentText();
    if (separated)
        box->insertSeparator(box->count());
    box->addItems(items);
    if (box->currentIndex() != indexBefore) {
        box->setCurrentIndex(indexBefore);
        if (box->isEditable())
            box->setEditText(textBefore);
    }
}

// A combo box's separator is an item too, with empty text; it is never a profile.
bool isSeparator(const QComboBox* box, int index) {
    return box->itemData(index, Qt::AccessibleDescriptionRole).toString() ==
           QLatin1String("separator");
}

// The lines the profile's description has room for under the profile box, with the size
// estimate after it: the longest built-in profile's words take three at the window's
// narrowest.
constexpr int kProfileMakesLines = 4;

// How long the line waits for more rows to be read before it words their estimate anew.
constexpr int kEstimateSettleMs = 150;

// What a profile makes, in words; empty when that cannot be told (FFmpeg's libraries that
// a description may ask cannot be opened).
QString Describe(const QString& profile, const ProfileFormValues& values) {
    try {
        return ProfileDescription::of(profile, values);
    } catch (const Failure&) {
        return {};
    }
}

// Where the profile box marks the items it holds for presets: true for a preset, false
// for the separator above them.
constexpr int kPresetRole = Qt::UserRole + 1;

// Items the carried FFmpeg cannot write stay in their places, shown disabled, and their
// tooltip tells why; a typed value is still taken as it is.
void MarkUnwritable(QComboBox* box, QString (*problem)(const QString&)) {
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (model == nullptr)
        return;
    for (int i = 0; i < box->count(); ++i) {
        const QString why = problem(box->itemText(i));
        if (why.isEmpty())
            continue;
        QStandardItem* item = model->item(i);
        item->setEnabled(false);
        item->setToolTip(QStringLiteral("Cannot be written: ") + why + QLatin1Char('.'));
    }
}

} // namespace

FormatFrames::FormatFrames(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FormatFrames"));

    Frame3 = makeFrame(QStringLiteral("Frame3"), QStringLiteral("Profile"), this);
    Combo1 = setUpBox(new ProfileBox(Frame3), QStringLiteral("Combo1"), false);
    Combo1->setAccessibleName(QStringLiteral("Profile"));
    // Room for most names; a longer one is cut short in the box, never widening the window.
    Combo1->setMinimumContentsLength(16);
    SavePreset = new QPushButton(Frame3);
    SavePreset->setObjectName(QStringLiteral("SavePreset"));
    SetCaption(SavePreset, QStringLiteral("Sa&ve as Preset..."));
    SavePreset->setToolTip(QStringLiteral("Keep the Custom Format settings under a name"));
    DeletePreset = new QPushButton(Frame3);
    DeletePreset->setObjectName(QStringLiteral("DeletePreset"));
    SetCaption(DeletePreset, QStringLiteral("Delete Pr&eset"));
    DeletePreset->setToolTip(QStringLiteral("Remove the chosen preset"));
    for (QPushButton* button : {SavePreset, DeletePreset})
        button->setAutoDefault(true); // Enter and Return press it, as Space does
    ProfileMakes =
        named(new FixedLinesLabel(kProfileMakesLines, Frame3), QStringLiteral("ProfileMakes"));
    // Read as its text: a label without an accessible name of its own is named by its
    // text, and each new text is announced. What the line is for is its description.
    ProfileMakes->setAccessibleDescription(QStringLiteral("What the chosen profile makes"));
    auto* profileLayout = new QGridLayout(Frame3);
    profileLayout->addWidget(Combo1, 0, 0, 1, 3);
    profileLayout->addWidget(ProfileMakes, 1, 0, 1, 3);
    profileLayout->addWidget(SavePreset, 2, 1);
    profileLayout->addWidget(DeletePreset, 2, 2);
    profileLayout->setColumnStretch(0, 1);

    Frame4 = makeFrame(QStringLiteral("Frame4"), QStringLiteral("Video (Profile = Custom Format)"),
                       this);
    Combo2 = makeBox(QStringLiteral("Combo2"), true, Frame4);
    Combo3 = makeBox(QStringLiteral("Combo3"), true, Frame4);
    Combo7 = makeBox(QStringLiteral("Combo7"), true, Frame4);
    Combo8 = makeBox(QStringLiteral("Combo8"), true, Frame4);
    Combo9 = makeBox(QStringLiteral("Combo9"), true, Frame4);
    Label2 = labelFor(QStringLiteral("Label2"), QStringLiteral("Codec"), Combo2, Frame4);
    Label3 = labelFor(QStringLiteral("Label3"), QStringLiteral("Bitrate"), Combo3, Frame4);
    Label4 = labelFor(QStringLiteral("Label4"), QStringLiteral("Framerate"), Combo7, Frame4);
    Label8 = labelFor(QStringLiteral("Label8"), QStringLiteral("Size"), Combo8, Frame4);
    Label18 = labelFor(QStringLiteral("Label18"), QStringLiteral("Extension"), Combo9, Frame4);
    Check1 = named(new TwoStateCheckBox(QStringLiteral("SameQuality"), Frame4),
                   QStringLiteral("Check1"));
    Check2 = named(new TwoStateCheckBox(QStringLiteral("DeInterlace"), Frame4),
                   QStringLiteral("Check2"));
    Check1->setAccessibleName(Check1->text());
    Check2->setAccessibleName(Check2->text());

    auto* videoLayout = new QGridLayout(Frame4);
    int row = 0;
    for (auto [label, box] :
         {std::pair{Label2, Combo2}, std::pair{Label3, Combo3}, std::pair{Label4, Combo7},
          std::pair{Label8, Combo8}, std::pair{Label18, Combo9}}) {
        videoLayout->addWidget(label, row, 0);
        videoLayout->addWidget(box, row, 1, 1, 2);
        ++row;
    }
    videoLayout->addWidget(Check1, row, 0, 1, 2, Qt::AlignLeft);
    videoLayout->addWidget(Check2, row, 2, Qt::AlignRight);
    videoLayout->setColumnStretch(1, 1);
    videoLayout->setColumnStretch(2, 1);
    videoLayout->setRowStretch(row + 1, 1);

    Frame5 = makeFrame(QStringLiteral("Frame5"), QStringLiteral("Audio (Profile = Custom Format)"),
                       this);
    Combo4 = makeBox(QStringLiteral("Combo4"), true, Frame5);
    Combo5 = makeBox(QStringLiteral("Combo5"), true, Frame5);
    Combo6 = makeBox(QStringLiteral("Combo6"), true, Frame5);
    Label5 = labelFor(QStringLiteral("Label5"), QStringLiteral("Codec"), Combo4, Frame5);
    Label6 = labelFor(QStringLiteral("Label6"), QStringLiteral("Bitrate"), Combo5, Frame5);
    Label7 = labelFor(QStringLiteral("Label7"), QStringLiteral("Samples"), Combo6, Frame5);
    Option1 = named(new QRadioButton(QStringLiteral("Mono"), Frame5), QStringLiteral("Option1"));
    Option2 = named(new QRadioButton(QStringLiteral("Stereo"), Frame5), QStringLiteral("Option2"));
    Option1->setAccessibleName(Option1->text());
    Option2->setAccessibleName(Option2->text());
    // The two option buttons are the only buttons of Frame5, so auto-exclusion pairs them.
    Option1->setAutoExclusive(true);
    Option2->setAutoExclusive(true);
    Label16 = named(new QLabel(QStringLiteral("Channels"), Frame5), QStringLiteral("Label16"));

    auto* audioLayout = new QGridLayout(Frame5);
    row = 0;
    for (auto [label, box] :
         {std::pair{Label5, Combo4}, std::pair{Label6, Combo5}, std::pair{Label7, Combo6}}) {
        audioLayout->addWidget(label, row, 0);
        audioLayout->addWidget(box, row, 1, 1, 2);
        ++row;
    }
    audioLayout->addWidget(Label16, row, 0);
    audioLayout->addWidget(Option1, row, 1);
    audioLayout->addWidget(Option2, row, 2);
    audioLayout->setColumnStretch(1, 1);
    audioLayout->setColumnStretch(2, 1);
    audioLayout->setRowStretch(row + 1, 1);

    auto* panels = new QHBoxLayout;
    panels->addWidget(Frame4, 1);
    panels->addWidget(Frame5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Frame3);
    layout->addLayout(panels, 1);

    // currentTextChanged covers both a pick from the list and a change made in code.
    connect(Combo1, &QComboBox::currentTextChanged, this, [this] { EnableCustomFormat(); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, &FormatFrames::profileIndexChanged);
    connect(Combo1, &QComboBox::activated, this, &FormatFrames::profileActivated);
    // Each item's tooltip is worded when the list first opens, not at start-up.
    connect(static_cast<ProfileBox*>(Combo1), &ProfileBox::listOpening, this,
            &FormatFrames::describeProfileItems);
    connect(SavePreset, &QPushButton::clicked, this, &FormatFrames::savePresetClicked);
    connect(DeletePreset, &QPushButton::clicked, this, &FormatFrames::deletePresetClicked);

    // The line under the profile box follows the profile and every custom control.
    m_makesLater = new QTimer(this);
    m_makesLater->setSingleShot(true);
    connect(m_makesLater, &QTimer::timeout, this, &FormatFrames::updateProfileMakes);
    connect(Combo1, &QComboBox::currentIndexChanged, this, &FormatFrames::scheduleProfileMakes);
    for (QComboBox* box : {Combo2, Combo3, Combo4, Combo5, Combo6, Combo7, Combo8, Combo9})
        connect(box, &QComboBox::currentTextChanged, this, &FormatFrames::scheduleProfileMakes);
    for (QCheckBox* box : {Check1, Check2})
        connect(box, &QCheckBox::stateChanged, this, &FormatFrames::scheduleProfileMakes);
    for (QRadioButton* option : {Option1, Option2})
        connect(option, &QRadioButton::toggled, this, &FormatFrames::scheduleProfileMakes);
}

void FormatFrames::setSizeEstimate(Estimator estimate) {
    m_sizeEstimate = std::move(estimate);
    scheduleProfileMakes();
}

void FormatFrames::sizeEstimateChanged() {
    // Rows read one after another: the line follows them without being worded for each.
    if (!m_makesLater->isActive())
        m_makesLater->start(kEstimateSettleMs);
}

void FormatFrames::scheduleProfileMakes() {
    m_makesLater->start(0);
}

QString FormatFrames::profileMakesText() const {
    return ProfileMakes->text();
}

void FormatFrames::updateProfileMakes() {
    m_makesLater->stop();
    // Worded once FFmpeg's libraries are open (markUnwritable says so), never by opening
    // them on the window's thread.
    if (!AvOpened())
        return;
    const ProfileFormValues values = customValues();
    const QString custom = Describe(Catalogue::customFormat(), values);
    if (const int item = findProfile(Catalogue::customFormat()); item >= 0)
        Combo1->setItemData(item, custom, Qt::ToolTipRole);
    QString line;
    if (Combo1->currentIndex() >= 0) {
        const QString profile = profileForRun();
        line = profile == Catalogue::customFormat() ? custom : Describe(profile, values);
        const QString size = m_sizeEstimate ? m_sizeEstimate(profile, values) : QString();
        if (!line.isEmpty() && !size.isEmpty())
            line += QStringLiteral(" \u2014 ") + size;
    }
    ProfileMakes->setLineText(line);
}

void FormatFrames::FillFormatLists() {
    appendItems(Combo1, Catalogue::profiles());
    // The profiles for today's devices, behind a separator; the user's presets come after.
    appendItems(Combo1, Catalogue::todayProfiles(), true);
    appendItems(Combo2, Catalogue::videoCodecs());
    appendItems(Combo4, Catalogue::audioCodecs());
    appendItems(Combo3, Catalogue::videoBitrates());
    appendItems(Combo7, Catalogue::frameRates());
    appendItems(Combo8, Catalogue::frameSizes());
    appendItems(Combo5, Catalogue::audioBitrates());
    appendItems(Combo6, Catalogue::sampleRates());
    appendItems(Combo9, Catalogue::extensions());
}

void FormatFrames::markUnwritable() {
    MarkUnwritable(Combo2, &CarriedFormats::videoCodecProblem);
    MarkUnwritable(Combo4, &CarriedFormats::audioCodecProblem);
    MarkUnwritable(Combo9, &CarriedFormats::extensionProblem);
    // The libraries the descriptions ask are open now.
    scheduleProfileMakes();
}

void FormatFrames::describeProfileItems() {
    // A description can ask FFmpeg's libraries (which codec a container takes by itself);
    // until they are open the items go without, rather than opening them here.
    if (!AvOpened())
        return;
    const ProfileFormValues values = customValues();
    for (int i = 0; i < Combo1->count(); ++i) {
        const QString name = Combo1->itemText(i);
        if (isSeparator(Combo1, i) ||
            (name != Catalogue::customFormat() && Combo1->itemData(i, Qt::ToolTipRole).isValid()))
            continue;
        if (Combo1->itemData(i, kPresetRole).toBool()) {
            if (m_describePreset)
                Combo1->setItemData(i, m_describePreset(name), Qt::ToolTipRole);
        } else if (Catalogue::isBuiltIn(name)) {
            Combo1->setItemData(i, Describe(name, values), Qt::ToolTipRole);
        }
    }
}

void FormatFrames::setPresetDescription(
    std::function<QString(const QString& preset)> describePreset) {
    m_describePreset = std::move(describePreset);
}

int FormatFrames::profileIndex() const {
    return Combo1->currentIndex();
}

QString FormatFrames::profileText() const {
    return Combo1->currentText();
}

QString FormatFrames::profileItemText(int index) const {
    return Combo1->itemText(index);
}

int FormatFrames::findProfile(const QString& text) const {
    for (int i = 0; i < Combo1->count(); ++i)
        if (!isSeparator(Combo1, i) && Combo1->itemText(i) == text)
            return i;
    return -1;
}

void FormatFrames::setProfileIndex(int index) {
    Combo1->setCurrentIndex(index);
}

QString FormatFrames::extensionText() const {
    return Combo9->currentText();
}

void FormatFrames::setExtensionText(const QString& text) {
    Combo9->setEditText(text);
}

QList<QWidget*> FormatFrames::tabChain() const {
    return {Combo1, SavePreset, DeletePreset, Combo2, Combo3, Combo7,  Combo8, Combo9,
            Check1, Check2,     Combo4,       Combo5, Combo6, Option1, Option2};
}

QList<QWidget*> FormatFrames::buttons() const {
    return {SavePreset, DeletePreset};
}

QList<QWidget*> FormatFrames::plainSurfaces() const {
    return {const_cast<FormatFrames*>(this),
            Frame3,
            Frame4,
            Frame5,
            Label2,
            Label3,
            Label4,
            Option1,
            Option2};
}

void FormatFrames::EnableCustomFormat() {
    const bool preset = presetChosen();
    const bool custom = Combo1->currentText() == Catalogue::customFormat() || preset;
    for (QWidget* control :
         std::initializer_list<QWidget*>{Combo9, Combo2, Combo3, Combo4, Combo5, Combo6, Combo7,
                                         Combo8, Check1, Check2, Option1, Option2})
        control->setEnabled(custom);
    // A preset of one's own can start from one of today's profiles too.
    SavePreset->setEnabled(canSavePreset());
    DeletePreset->setEnabled(preset);
}

void FormatFrames::setPresetNames(const QStringList& names) {
    const QString chosen = Combo1->currentIndex() < 0 ? QString() : Combo1->currentText();
    {
        // Rebuilding the list is no choice of the user's: the box keeps its choice when
        // that is still an item, and says nothing of the steps in between.
        const QSignalBlocker quiet(Combo1);
        for (int i = Combo1->count() - 1; i >= 0; --i)
            if (Combo1->itemData(i, kPresetRole).isValid())
                Combo1->removeItem(i);
        if (!names.isEmpty()) {
            Combo1->insertSeparator(Combo1->count());
            Combo1->setItemData(Combo1->count() - 1, false, kPresetRole);
            for (const QString& name : names) {
                Combo1->addItem(name);
                Combo1->setItemData(Combo1->count() - 1, true, kPresetRole);
            }
        }
        Combo1->setCurrentIndex(chosen.isEmpty() ? -1 : findProfile(chosen));
    }
    EnableCustomFormat();
}

QStringList FormatFrames::presetNames() const {
    QStringList names;
    for (int i = 0; i < Combo1->count(); ++i)
        if (Combo1->itemData(i, kPresetRole).toBool())
            names.append(Combo1->itemText(i));
    return names;
}

bool FormatFrames::canSavePreset() const {
    const QString text = Combo1->currentIndex() < 0 ? QString() : Combo1->currentText();
    return text == Catalogue::customFormat() || presetChosen() ||
           Catalogue::todayProfiles().contains(text);
}

void FormatFrames::setBasedOn(const QString& profile) {
    if (m_basedOn == profile)
        return;
    m_basedOn = profile;
    scheduleProfileMakes();
}

bool FormatFrames::presetChosen() const {
    const int index = Combo1->currentIndex();
    return index >= 0 && Combo1->itemData(index, kPresetRole).toBool();
}

QString FormatFrames::profileForRun() const {
    return presetChosen() ? Catalogue::customFormat() : Combo1->currentText();
}

void FormatFrames::applyCustomValues(const ProfileFormValues& values) {
    setBoxText(Combo2, values.Combo2);
    setBoxText(Combo3, values.Combo3);
    setBoxText(Combo7, values.Combo7);
    setBoxText(Combo8, values.Combo8);
    setBoxText(Combo9, values.Combo9);
    setBoxText(Combo4, values.Combo4);
    setBoxText(Combo5, values.Combo5);
    setBoxText(Combo6, values.Combo6);
    Check1->setCheckState(values.Check1 ? Qt::Checked : Qt::Unchecked);
    Check2->setCheckState(values.Check2 ? Qt::Checked : Qt::Unchecked);
    setChannels(values.Option1, values.Option2);
    setBasedOn(values.BasedOn);
}

bool FormatFrames::selectProfile(const QString& profile) {
    const int index = findProfile(profile);
    if (index < 0)
        return false;
    Combo1->setCurrentIndex(index);
    return true;
}

void FormatFrames::setChannels(bool mono, bool stereo) {
    // An auto-exclusive button refuses to be cleared while it is the checked one, so the
    // pair is released for the moment of the change.
    Option1->setAutoExclusive(false);
    Option2->setAutoExclusive(false);
    Option1->setChecked(mono);
    Option2->setChecked(stereo && !mono);
    Option1->setAutoExclusive(true);
    Option2->setAutoExclusive(true);
}

QString FormatFrames::storedText(const QString& control) const {
    QWidget* widget = findChild<QWidget*>(control);
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->currentText();
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        return checkStateText(check);
    if (auto* option = qobject_cast<QRadioButton*>(widget))
        return TruthText(option->isChecked());
    return {};
}

void FormatFrames::restoreText(const QString& control, const QString& text) {
    QWidget* widget = findChild<QWidget*>(control);
    if (widget == Combo1) {
        if (!selectProfile(text))
            throw Failure(QStringLiteral("Invalid property value"));
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
        setBoxText(box, text);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        setCheckState(check, text);
    } else if (widget == Option1 || widget == Option2) {
        const bool on = ToTruth(text);
        if (widget == Option1)
            setChannels(on, Option2->isChecked() && !on);
        else
            setChannels(Option1->isChecked() && !on, on);
    }
}

ProfileFormValues FormatFrames::customValues() const {
    ProfileFormValues values;
    values.Combo2 = Combo2->currentText();
    values.Combo3 = Combo3->currentText();
    values.Combo4 = Combo4->currentText();
    values.Combo5 = Combo5->currentText();
    values.Combo6 = Combo6->currentText();
    values.Combo7 = Combo7->currentText();
    values.Combo8 = Combo8->currentText();
    values.Combo9 = Combo9->currentText();
    // Only a ticked box switches its setting on; a grey one (isChecked() is true for it
    // too) leaves the setting off.
    values.Check1 = Check1->checkState() == Qt::Checked;
    values.Check2 = Check2->checkState() == Qt::Checked;
    values.Option1 = Option1->isChecked();
    values.Option2 = Option2->isChecked();
    // Only a preset starts from a built-in profile; "Custom Format" is the boxes alone.
    if (presetChosen())
        values.BasedOn = m_basedOn;
    return values;
}

} // namespace clipvane
