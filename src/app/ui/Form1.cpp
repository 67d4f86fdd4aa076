/*
 * Builds the main window of the converter, restores its saved choices and saves them again on
 * closing. The constructor creates and wires the controls; Form_Load then fills them from Settings
 * and makes the transcoding component, so it has to run on a finished window. Most of the work in
 * the load and unload handlers is cut into numbered steps of an ErrorTrap, whose reporter shows a
 * warning through Dialogs. Closing saves through Form_QueryUnload and is put off while a run is
 * active: closeEvent cancels the conversion, and endRun closes the window again once the last run
 * has unwound.
 */
#include "app/ui/Form1.h"

#include "app/ApplicationTitle.h"
#include "app/PathHelpers.h"
#include "app/Settings.h"
#include "app/ui/ApplicationIcon.h"
#include "app/ui/Dialogs.h"
#include "app/ui/PointerFeedback.h"
#include "app/ui/SampleFiles.h"
#include "batch/ui/IntakeArea.h"
#include "batch/ui/JobListArea.h"
#include "batch/ui/OutputFolderArea.h"
#include "batch/ui/RunArea.h"
#include "engine/Avc.h"
#include "profiles/ui/FormatFrames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace clipvane {

const QString Form1::kLoadLocation = QStringLiteral("in Clipvane2021/08/31.Form1.Form_Load ");
const QString Form1::kUnloadLocation =
    QStringLiteral("in Clipvane2021/08/31.Form1.Form_QueryUnload ");
const QString Form1::kClearLocation =
    QStringLiteral("in Clipvane2021/08/31.Form1.PushButton3_Click ");

// The transcoding component writes its liveness text into the progress bar.
class Form1::ProgressText : public ProgressTextSink {
public:
    // The bar is borrowed, not owned. It is a child of the window's client widget, and ~Form1
    // deletes this object before Qt destroys the child widgets.
    explicit ProgressText(QProgressBar* bar)
        : m_bar(bar) {}
    // The text becomes the bar's format string, so QProgressBar still replaces %p, %v and %m in
    // it.
    void setProgressText(const QString& text) override { m_bar->setFormat(text); }

private:
    QProgressBar* m_bar;
};

namespace {

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    return button;
}

// Puts a remembered text into an editable box, choosing the matching item when there is one.
void setBoxText(QComboBox* box, const QString& text) {
    // The search respects case, so a remembered "MP2" does not select an item "mp2"; it is then
    // treated as free text.
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    // Runs in both cases. For a text that is not in the list this is the whole effect: the edit
    // field shows it while the current index stays where it was.
    box->setEditText(text);
}

// A check-box state as stored: 0 clear, 1 ticked, 2 grey.
void setCheckState(QCheckBox* box, const QString& stored) {
    const int state = ToInteger(stored);
    // A stored "3" fails the restoring step here, before the box is touched, so the box keeps the
    // state it had.
    if (state < 0 || state > 2)
        throw Failure(QStringLiteral("Invalid property value"));
    // Setting the grey state also makes the box tristate in Qt, so a restored "2" needs no
    // separate call for that.
    box->setCheckState(state == 0   ? Qt::Unchecked
                       : state == 1 ? Qt::Checked
                                    : Qt::PartiallyChecked);
}

// The inverse of setCheckState: Form_QueryUnload stores this text and restoreSteps reads it back,
// so the numbers in both functions must stay in step.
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

// Choosing an option clears the others of its group and runs its change handling;
// clearing it changes nothing else.
void setOption(QRadioButton* option, bool on) {
    if (on) {
        option->setChecked(true);
        return;
    }
    if (!option->isChecked())
        return;
    // Qt refuses to uncheck the checked button of an exclusive group. Exclusivity is therefore
    // lifted for the one call and put back afterwards, which can leave the group with no option
    // chosen.
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

} // namespace

// The order of the body matters. The pointer feedback exists before buildControls because the job
// list takes a reference to it, watchPointers and wireIntake use the finished controls, and the
// progress text needs ProgressBar1. An empty programFolder means the folder of the running
// executable.
Form1::Form1(Dialogs& dialogs, Settings& settings, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent)
    , m_dialogs(dialogs)
    , m_settings(settings)
    , m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : programFolder) {
    setObjectName(QStringLiteral("Form1"));
    m_pointer = new PointerFeedback(this);
    buildControls();
    watchPointers();
    wireIntake();
    m_progressText = new ProgressText(ProgressBar1);
    Run = new RunArea(*this);
}

Form1::~Form1() {
    // The component was given m_progressText and Timer1, so it goes first, while both still exist.
    // The timer is a child of the window and is destroyed by Qt after this body.
    releaseTranscoder();
    delete m_progressText;
}

ErrorTrap::Reporter Form1::reporter() {
    // The callable captures this window, so whoever keeps it, such as the intake or sample
    // objects, must not use it after the window is gone. Those two are children of the window.
    return [this](const QString& title, const QString& text) {
        m_dialogs.message(title, text, Dialogs::Icon::Warning);
    };
}

void Form1::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form1Client"));
    client->setAccessibleName(ProductName());
    setCentralWidget(client);

    ListView1 = new JobListArea(*m_pointer, client);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    Formats = new FormatFrames(client);
    Frame1 = new OutputFolderArea(m_settings, m_dialogs, reporter(), client);

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // Replaces Qt's default percentage text, so the bar starts without a caption although its text
    // is visible.
    ProgressBar1->setFormat(QString());
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);

    PushButton1 =
        makeButton(QStringLiteral("PushButton1"), QStringLiteral("Add Video File(s)"), client);
    PushButton4 = makeButton(QStringLiteral("PushButton4"),
                             QStringLiteral("Add All Video File(s) In Folder"), client);
    PushButton5 =
        makeButton(QStringLiteral("PushButton5"), QStringLiteral("Start Converting"), client);
    PushButton3 = makeButton(QStringLiteral("PushButton3"), QStringLiteral("Clear List"), client);
    PushButton6 = makeButton(QStringLiteral("PushButton6"),
                             QStringLiteral("Load Sample/Example Files"), client);
    PushButton5->setDefault(true);
    // One and a half times the natural height, in whole pixels: 31 gives 31 * 3 / 2 = 46. The
    // multiplication must come first, since 3 / 2 alone is 1 in integer arithmetic.
    PushButton5->setMinimumHeight(PushButton5->sizeHint().height() * 3 / 2);
    QFont strong = PushButton5->font();
    strong.setBold(true);
    PushButton5->setFont(strong);

    // Left: the list with its buttons under it. Right: what to make and where to put it.
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(PushButton1);
    listButtons->addWidget(PushButton4);
    listButtons->addWidget(PushButton6);
    listButtons->addStretch(1);
    listButtons->addWidget(PushButton3);

    auto* left = new QVBoxLayout;
    left->addWidget(ListView1, 1);
    left->addLayout(listButtons);

    auto* right = new QVBoxLayout;
    right->addWidget(Formats);
    right->addWidget(Frame1);
    right->addStretch(1);

    // Bottom: the run's progress beside the button that starts it.
    ProgressBar1->setMinimumHeight(PushButton5->minimumHeight());
    auto* layout = new QGridLayout(client);
    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->addWidget(ProgressBar1, 1, 0);
    layout->addWidget(PushButton5, 1, 1);
    // Extra width goes to the list and the progress bar; the right column keeps to the width its
    // contents ask for.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 0);

    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });

    resize(1180, 720);
}

void Form1::watchPointers() {
    using Ask = PointerFeedback::Ask;
    for (QWidget* button :
         {static_cast<QWidget*>(PushButton1), static_cast<QWidget*>(Frame1->PushButton2),
          static_cast<QWidget*>(PushButton3), static_cast<QWidget*>(PushButton4),
          static_cast<QWidget*>(PushButton5), static_cast<QWidget*>(PushButton6)})
        m_pointer->watch(button, Ask::Custom);
    for (QWidget* plain : std::initializer_list<QWidget*>{
             centralWidget(), Frame1, Formats, Formats->Frame3, Formats->Frame4, Formats->Frame5,
             Frame1->Frame6, Formats->Label2, Formats->Label3, Formats->Label4, Formats->Option1,
             Formats->Option2, Frame1->Text2})
        m_pointer->watch(plain, Ask::Default);
}

// The ways files are added: the two add buttons, drops on the list and the samples.
void Form1::wireIntake() {
    // Parented to the window, which is what keeps it alive after this method returns and deletes
    // it in the end. The same holds for the samples object below.
    auto* intake = new IntakeArea(*ListView1, *this, m_dialogs, m_settings, reporter(), this);
    connect(PushButton1, &QPushButton::clicked, intake, &IntakeArea::PushButton1_Click);
    connect(PushButton4, &QPushButton::clicked, intake, &IntakeArea::PushButton4_Click);
    // Queued, so that the drag source is answered before a dropped tree is walked.
    connect(ListView1, &JobListArea::filesDropped, intake, &IntakeArea::ListView1_OLEDragDrop,
            Qt::QueuedConnection);

    auto* samples =
        new SampleFiles(*ListView1, m_dialogs, m_settings, m_programFolder, reporter(), this);
    connect(PushButton6, &QPushButton::clicked, samples, &SampleFiles::PushButton6_Click);
    // Lets Form_Load build the samples without knowing SampleFiles. The captured pointer stays
    // valid as long as the window does.
    BuildSampleList = [samples] { samples->BuildSampleList(); };
}

void Form1::Form_Load() {
    ErrorTrap trap(kLoadLocation, reporter());
    trap.step(100, [&] { ApplySkin(); });
    trap.step(102, [&] {
        setWindowTitle(ProductName());
        setWindowIcon(ApplicationIcon());
        SetApplicationTitle();
    });
    const QString handPointer = m_programFolder + QStringLiteral("/HAND-M.CUR");
    // A missing pointer file is skipped without a message, while one that exists but cannot be
    // loaded fails step 106.
    if (trap.test(104, [&] { return PathExists(handPointer); })) {
        trap.step(106, [&] {
            const auto cursor = LoadPointerFile(handPointer);
            if (!cursor)
                throw Failure(QStringLiteral("Invalid picture"));
            m_pointer->setCustomPointer(*cursor);
        });
    }
    ListView1->setDragPointer(LoadPointerFile(m_programFolder + QStringLiteral("/drag.ico")));

    // Reads the setting afresh at each call, so the test at 130 sees what the build at 110 stored.
    // The second build runs just when Snapshot is still empty after the first.
    const auto snapshotMissing = [&] {
        return m_settings.read(QStringLiteral("Snapshot"), QString()).isEmpty();
    };
    const auto buildSamples = [&] {
        if (BuildSampleList)
            BuildSampleList();
    };
    if (trap.test(110, snapshotMissing))
        trap.step(110, buildSamples);
    if (trap.test(130, snapshotMissing))
        trap.step(130, buildSamples);

    trap.step(132, [&] { ListView1->addVideoColumn(); });
    trap.step(134, [&] { ListView1->setVideoColumnWidth(); });
    trap.step(136, [&] { animationPhase = 0; });
    // The lists must be filled before restoreSteps, which selects a profile and looks for matching
    // items in the boxes.
    trap.step(138, [&] { Formats->FillFormatLists(); });
    trap.step(140, [&] {
        // The default is worked out first, so an unresolvable desktop fails the step and
        // leaves the box empty even when the key exists.
        const QString desktop = DesktopFolder();
        Frame1->Text2->setText(m_settings.read(QStringLiteral("Text2"), desktop));
    });
    restoreSteps(trap);
    trap.step(168, [&] {
        setOption(Frame1->Option3,
                  ToTruth(m_settings.read(QStringLiteral("Option3"), QStringLiteral("1"))));
    });
    trap.step(170, [&] {
        setOption(Frame1->Option4,
                  ToTruth(m_settings.read(QStringLiteral("Option4"), QStringLiteral("0"))));
    });
    // Frame6 follows Option3 as it stands after both options are restored, so this must come after
    // steps 168 and 170. With neither key stored, Option3 is on and the frame is enabled.
    if (trap.test(172, [&] { return Frame1->Option3->isChecked(); }))
        trap.step(174, [&] { Frame1->Frame6->setEnabled(true); });
    else
        trap.step(176, [&] { Frame1->Frame6->setEnabled(false); });
    // Comes after restoreSteps so that it catches a Combo9 that step 166 left empty.
    if (trap.test(178, [&] { return Formats->Combo9->currentText().isEmpty(); }))
        trap.step(178, [&] { Formats->Combo9->setEditText(QStringLiteral(".avi")); });
    trap.step(180, [&] { Formats->EnableCustomFormat(); });
    trap.step(182, [&] {
        // Created and connected to the run area together, and once: a repeated load keeps the
        // existing component and adds no second connection. After releaseTranscoder the pointer is
        // null and a new one would be made.
        if (AVC1 == nullptr) {
            AVC1 = new Avc(Timer1, m_progressText, this);
            Run->connectConverter(AVC1);
        }
    });
}

// Reads the keys that Form_QueryUnload writes. Key numbers do not follow the box numbers (Op9 is
// Check1, Op13 is Combo9), so a change to a pairing has to be made in both places. The profile is
// restored first, so whatever selecting it may change in the other boxes is overwritten by their
// own saved values.
void Form1::restoreSteps(ErrorTrap& trap) {
    FormatFrames& f = *Formats;
    const auto read = [&](const char* key, const char* fallback) {
        return m_settings.read(QString::fromLatin1(key), QString::fromLatin1(fallback));
    };
    trap.step(142, [&] {
        if (!f.selectProfile(read("Op1", "AVI (MPEG4-XviD-Best Quality)")))
            throw Failure(QStringLiteral("Invalid property value"));
    });
    trap.step(144, [&] { setBoxText(f.Combo2, read("Op2", "mpeg4")); });
    trap.step(146, [&] { setBoxText(f.Combo3, read("Op3", "360")); });
    trap.step(148, [&] { setBoxText(f.Combo7, read("Op7", "29.97")); });
    trap.step(150, [&] { setBoxText(f.Combo8, read("Op8", "320x240")); });
    trap.step(152, [&] { setBoxText(f.Combo4, read("Op4", "mp2")); });
    trap.step(154, [&] { setBoxText(f.Combo5, read("Op5", "128")); });
    trap.step(156, [&] { setBoxText(f.Combo6, read("Op6", "44100")); });
    trap.step(158, [&] { setCheckState(f.Check1, read("Op9", "0")); });
    trap.step(160, [&] { setCheckState(f.Check2, read("Op10", "0")); });
    trap.step(162, [&] {
        // The two channel keys are applied one after the other, each leaving the other option
        // alone when its own value is false. If both were stored as true, step 162 asks for mono
        // and step 164 then replaces it with stereo; if both are false, neither is asked for.
        const bool mono = ToTruth(read("Op11", "False"));
        f.setChannels(mono, mono ? false : f.Option2->isChecked());
    });
    trap.step(164, [&] {
        const bool stereo = ToTruth(read("Op12", "True"));
        f.setChannels(stereo ? false : f.Option1->isChecked(), stereo);
    });
    trap.step(166, [&] { setBoxText(f.Combo9, read("Op13", ".avi")); });
}

void Form1::ApplySkin() {
    const QString skin = m_programFolder + QStringLiteral("/x/o.cjs");
    // The skin is optional: without the file the window keeps its normal look. A file that exists
    // but cannot be opened fails step 100 of Form_Load instead.
    if (!QFile::exists(skin))
        return;
    QFile file(skin);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Failure(QStringLiteral("Cannot read the skin file ") + skin);
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

// Runs at each close attempt, so a close that waits for a run saves twice, and the second pass
// stores the state at the real end.
void Form1::Form_QueryUnload() {
    ErrorTrap trap(kUnloadLocation, reporter());
    FormatFrames& f = *Formats;
    const auto write = [&](const char* key, const QString& value) {
        m_settings.write(QString::fromLatin1(key), value);
    };
    trap.step(100, [&] { write("Op1", f.Combo1->currentText()); });
    trap.step(102, [&] { write("Op2", f.Combo2->currentText()); });
    trap.step(104, [&] { write("Op3", f.Combo3->currentText()); });
    trap.step(106, [&] { write("Op4", f.Combo4->currentText()); });
    trap.step(108, [&] { write("Op5", f.Combo5->currentText()); });
    trap.step(110, [&] { write("Op6", f.Combo6->currentText()); });
    trap.step(112, [&] { write("Op7", f.Combo7->currentText()); });
    trap.step(114, [&] { write("Op8", f.Combo8->currentText()); });
    trap.step(116, [&] { write("Op9", checkStateText(f.Check1)); });
    trap.step(118, [&] { write("Op10", checkStateText(f.Check2)); });
    trap.step(120, [&] { write("Op11", TruthText(f.Option1->isChecked())); });
    trap.step(122, [&] { write("Op12", TruthText(f.Option2->isChecked())); });
    trap.step(124, [&] { write("Op13", f.Combo9->currentText()); });
    // A run still under way holds the component inside its wait; it is let go when the
    // run has ended and the close is repeated.
    trap.step(126, [&] {
        if (!runActive())
            releaseTranscoder();
    });
    trap.step(128, [&] { QCoreApplication::processEvents(); });
    trap.step(130, [&] {
        QCoreApplication::processEvents();
        // Last on purpose: it follows the writes above and also those made by handlers that
        // processEvents has just run.
        m_settings.sync();
    });
}

void Form1::closeEvent(QCloseEvent* event) {
    Form_QueryUnload();
    // Asked after Form_QueryUnload, whose processEvents calls can let other handlers run and
    // change the state.
    if (runActive()) {
        // The run's event loop is still on the stack: ending now would pull the window and
        // the component out from under it. End the transcoder, let the run unwind, and
        // close once it has (endRun repeats the close).
        m_closeRequested = true;
        // Keeps the user from starting anything new in the window while the run unwinds.
        setEnabled(false);
        if (AVC1 != nullptr)
            AVC1->CancelConvert();
        event->ignore();
        return;
    }
    event->accept();
}

void Form1::beginRun() {
    // A depth rather than a flag, so nested runs count: with two begun, the first endRun leaves 1
    // and a waiting close stays put until the second brings it to 0. Each beginRun needs its
    // endRun, or the window would keep refusing to close.
    ++m_runDepth;
}

void Form1::endRun() {
    if (m_runDepth > 0)
        --m_runDepth;
    if (m_runDepth == 0 && m_closeRequested)
        QTimer::singleShot(0, this, [this] { close(); });
}

void Form1::releaseTranscoder() {
    delete AVC1;
    // Clearing the pointer lets this be called twice, from Form_QueryUnload and again from the
    // destructor, and is what the null checks in Form_Load and closeEvent rely on.
    AVC1 = nullptr;
}

void Form1::PushButton3_Click() {
    ErrorTrap trap(kClearLocation, reporter());
    trap.step(100, [&] { ListView1->clearRows(); });
}

} // namespace clipvane
