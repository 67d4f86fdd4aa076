// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Form1.h"

#include "batch/RunStatusText.h"
#include "batch/RunSummary.h"
#include "batch/SizeEstimate.h"
#include "core/ApplicationTitle.h"
#include "core/PathHelpers.h"
#include "core/Settings.h"
#include "engine/Avc.h"
#include "engine/LibAv.h"
#include "gui/AfterFirstPaint.h"
#include "gui/ApplicationIcon.h"
#include "gui/Caption.h"
#include "gui/Dialogs.h"
#include "gui/LiteralProgressBar.h"
#include "gui/PointerFeedback.h"
#include "gui/SampleFiles.h"
#include "gui/WindowFit.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/IntakeArea.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "gui/areas/PresetArea.h"
#include "gui/areas/RowMenu.h"
#include "gui/areas/RunArea.h"
#include "gui/areas/RunStatusLine.h"
#include "gui/desktop/DesktopRunSignals.h"
#include "gui/desktop/FileOpener.h"
#include "profiles/Catalogue.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace clipvane {

const QString Form1::kLoadLocation = QStringLiteral("in Clipvane2021/08/31.Form1.Form_Load ");
const QString Form1::kUnloadLocation =
    QStringLiteral("in Clipvane2021/08/31.Form1.Form_QueryUnload ");
const QString Form1::kClearLocation =
    QStringLiteral("in Clipvane2021/08/31.Form1.PushButton3_Click ");
const QString Form1::kGeometryKey = QStringLiteral("WindowGeometry");
const QString Form1::kFilesAtOnceKey = QStringLiteral("FilesAtOnce");

// The transcoding component writes its liveness text into the progress bar.
class Form1::ProgressText : public ProgressTextSink {
public:
    explicit ProgressText(QProgressBar* bar)
        : m_bar(bar) {}
    void setProgressText(const QString& text) override { m_bar->setFormat(text); }

private:
    QProgressBar* m_bar;
};

namespace {

// A push button whose caption marks its Alt-key letter with "&". Enter and Return press
// a focused button as Space does (outside a dialog Qt's buttons only take Space).
QPushButton* makeButton(const QString& name, const QString& marked, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    SetCaption(button, marked);
    button->setAutoDefault(true);
    return button;
}

} // namespace

Form1::Form1(Dialogs& dialogs, Settings& settings, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent)
    , m_dialogs(dialogs)
    , m_settings(settings)
    , m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : programFolder) {
    setObjectName(QStringLiteral("Form1"));
    m_pointer = new PointerFeedback(this);
    buildControls();
    followScreenInTabOrder();
    watchPointers();
    wireIntake();
    m_progressText = new ProgressText(ProgressBar1);
    Run = new RunArea(RunControls{
                          .list = *ListView1,
                          .start = *PushButton5,
                          .bar = *ProgressBar1,
                          .animation = *Timer1,
                          .cursorOwner = *this,
                          .dialogs = m_dialogs,
                          .reporter = reporter(),
                          .choice = [this] { return runChoice(); },
                          .beginRun = [this] { beginRun(); },
                          .endRun = [this] { endRun(); },
                          .closeRequested = [this] { return m_closeRequested; },
                      },
                      this);
    wireRunStatus();
    m_fileOpener = std::make_unique<DesktopFileOpener>();
    ListMenu = new RowMenu(
        *ListView1, m_dialogs, *m_pointer, *m_fileOpener, [this] { return Run->running(); }, this);
    // Queued: the run starts once the menu has closed, not inside its click.
    connect(ListMenu, &RowMenu::convertAgainRequested, Run, &RunArea::convertAgain,
            Qt::QueuedConnection);
}

Form1::~Form1() {
    releaseTranscoder();
    delete m_progressText;
}

ErrorTrap::Reporter Form1::reporter() {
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
    // The line under the profile box ends with what the list's files would come to.
    Formats->setSizeEstimate([this](const QString& profile, const ProfileFormValues& values) {
        return listSizeEstimate(profile, values);
    });
    connect(ListView1, &JobListArea::sourcesChanged, Formats, &FormatFrames::sizeEstimateChanged);
    // The presets live beside the settings file, in the user's configuration folder.
    Presets =
        new PresetArea(*Formats, m_dialogs, PresetStore::folderBeside(m_settings.fileName()), this);
    Frame1 = new OutputFolderArea(m_settings, m_dialogs, reporter(), client);

    // File names are shown in the bar; they must never be read as a format.
    ProgressBar1 = new LiteralProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QString());
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    StatusLine = new RunStatusLine(client);

    // Alt letters: A, F, L, R here; S (and C for "Cancel") on PushButton5; T and O on the
    // two output options.
    PushButton1 =
        makeButton(QStringLiteral("PushButton1"), QStringLiteral("&Add Video File(s)"), client);
    PushButton4 = makeButton(QStringLiteral("PushButton4"),
                             QStringLiteral("Add All Video File(s) In &Folder"), client);
    PushButton5 =
        makeButton(QStringLiteral("PushButton5"), QStringLiteral("&Start Converting"), client);
    PushButton3 = makeButton(QStringLiteral("PushButton3"), QStringLiteral("Clea&r List"), client);
    PushButton6 = makeButton(QStringLiteral("PushButton6"),
                             QStringLiteral("&Load Sample/Example Files"), client);
    PushButton5->setDefault(true);
    PushButton5->setMinimumHeight(PushButton5->sizeHint().height() * 3 / 2);
    QFont strong = PushButton5->font();
    strong.setBold(true);
    PushButton5->setFont(strong);

    // Left: the list with its buttons under it, two by two so that the window fits a
    // small screen. Right: what to make and where to put it.
    auto* listButtons = new QGridLayout;
    listButtons->addWidget(PushButton1, 0, 0);
    listButtons->addWidget(PushButton4, 0, 1);
    listButtons->addWidget(PushButton6, 1, 0);
    listButtons->addWidget(PushButton3, 1, 1);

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
    layout->addWidget(StatusLine, 2, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 0);

    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });

    resize(1180, 720);
}

// Tab walks the window as it reads: the list and its buttons, the profile, the custom
// boxes frame by frame and row by row, where the results go, the button that starts the
// run, and during a run the "Stop" under it.
void Form1::followScreenInTabOrder() {
    QList<QWidget*> chain = {ListView1, PushButton1, PushButton4, PushButton6, PushButton3};
    chain << Formats->tabChain() << Frame1->tabChain();
    chain << PushButton5 << StatusLine->stopButton() << StatusLine->filesAtOnceBox();
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

// The status line follows the run; "Stop" ends it after the current file.
void Form1::wireRunStatus() {
    // The list is not cleared under a run: its rows are the run's jobs.
    connect(Run, &RunArea::runStarted, PushButton3, [this] { PushButton3->setEnabled(false); });
    connect(Run, &RunArea::runEnded, PushButton3, [this] { PushButton3->setEnabled(true); });
    connect(Run, &RunArea::runStarted, StatusLine, &RunStatusLine::runStarted);
    connect(Run, &RunArea::fileStarted, StatusLine, &RunStatusLine::fileStarted);
    connect(Run, &RunArea::fileProgressed, StatusLine, &RunStatusLine::fileProgressed);
    connect(Run, &RunArea::runEnded, StatusLine, [this](const RunSummary& summary) {
        StatusLine->runEnded(summary, Run->resultsText());
    });
    connect(StatusLine, &RunStatusLine::stopRequested, Run, &RunArea::stopRun);
    connect(Run, &RunArea::runningFilesChanged, StatusLine, &RunStatusLine::showRunningFiles);
    connect(StatusLine, &RunStatusLine::filesAtOnceChanged, Run, &RunArea::setFilesAtOnce);

    // The desktop shows the whole run on the program's icon, and tells its end when the
    // user is looking elsewhere.
    Desktop = new DesktopRunSignals(this);
    Desktop->setObjectName(QStringLiteral("DesktopRunSignals"));
    connect(Run, &RunArea::fileStarted, Desktop, [this](int index, int files) {
        Desktop->showProgress(RunFraction(index, files, TranscodeProgress{}), files - index + 1);
    });
    connect(Run, &RunArea::fileProgressed, Desktop,
            [this](int index, int files, const TranscodeProgress& progress) {
                Desktop->showProgress(RunFraction(index, files, progress), files - index + 1);
            });
    connect(Run, &RunArea::runEnded, Desktop, [this](const RunSummary& summary) {
        Desktop->clearProgress();
        if (!m_closeRequested && !isActiveWindow())
            Desktop->notify(ApplicationTitle(), RunEndText(summary, Run->resultsText()));
    });
}

void Form1::watchPointers() {
    using Ask = PointerFeedback::Ask;
    QList<QWidget*> buttons = {PushButton1, PushButton3, PushButton4, PushButton5, PushButton6};
    buttons << Frame1->buttons() << Formats->buttons();
    for (QWidget* button : std::as_const(buttons))
        m_pointer->watch(button, Ask::Custom);
    QList<QWidget*> plain = {centralWidget()};
    plain << Frame1->plainSurfaces() << Formats->plainSurfaces();
    for (QWidget* surface : std::as_const(plain))
        m_pointer->watch(surface, Ask::Default);
}

// The ways files are added: the two add buttons, drops on the list and the samples.
void Form1::wireIntake() {
    m_intake = new IntakeArea(*ListView1, *this, m_dialogs, m_settings, reporter(), this);
    connect(PushButton1, &QPushButton::clicked, m_intake, &IntakeArea::PushButton1_Click);
    connect(PushButton4, &QPushButton::clicked, m_intake, &IntakeArea::PushButton4_Click);
    // Queued, so that the drag source is answered before a dropped tree is walked.
    connect(ListView1, &JobListArea::filesDropped, m_intake, &IntakeArea::ListView1_OLEDragDrop,
            Qt::QueuedConnection);

    auto* samples =
        new SampleFiles(*ListView1, m_dialogs, m_settings, m_programFolder, reporter(), this);
    connect(PushButton6, &QPushButton::clicked, samples, &SampleFiles::PushButton6_Click);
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
    if (trap.test(104, [&] { return PathExists(handPointer); })) {
        trap.step(106, [&] {
            const auto cursor = LoadPointerFile(handPointer);
            if (!cursor)
                throw Failure(QStringLiteral("Invalid picture"));
            m_pointer->setCustomPointer(*cursor);
        });
    }
    ListView1->setDragPointer(LoadPointerFile(m_programFolder + QStringLiteral("/drag.ico")));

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
    trap.step(136, [&] { Run->resetAnimation(); });
    trap.step(138, [&] {
        Formats->FillFormatLists();
        Presets->fillProfileBox();
    });
    // Which items the carried FFmpeg cannot write is asked of its libraries, which take a
    // good part of a start to load: the window shows first, the libraries load on another
    // thread while it already takes input, and the marks come when they are there.
    AfterFirstPaint(this, [this] {
        QThreadPool::globalInstance()->start([window = QPointer<Form1>(this)] {
            try {
                Av();
            } catch (const Failure&) {
                // Told below, when the marks ask again.
            }
            QMetaObject::invokeMethod(
                qApp,
                [window] {
                    if (window != nullptr)
                        window->markUnwritable();
                },
                Qt::QueuedConnection);
        });
    });
    trap.step(140, [&] {
        // The default is worked out first, so an unresolvable desktop fails the step and
        // leaves the box empty even when the key exists.
        const QString desktop = DesktopFolder();
        Frame1->setFolderText(m_settings.read(QStringLiteral("Text2"), desktop));
    });
    restoreSteps(trap);
    trap.step(168, [&] {
        Frame1->setOption3(
            ToTruth(m_settings.read(QStringLiteral("Option3"), QStringLiteral("1"))));
    });
    trap.step(170, [&] {
        Frame1->setOption4(
            ToTruth(m_settings.read(QStringLiteral("Option4"), QStringLiteral("0"))));
    });
    if (trap.test(172, [&] { return Frame1->option3Chosen(); }))
        trap.step(174, [&] { Frame1->setFolderBoxEnabled(true); });
    else
        trap.step(176, [&] { Frame1->setFolderBoxEnabled(false); });
    Frame1->restoreSkipExisting();
    Frame1->restoreKeepFolders();
    Frame1->restoreKeepDates();
    if (trap.test(178, [&] { return Formats->extensionText().isEmpty(); }))
        trap.step(178, [&] { Formats->setExtensionText(QStringLiteral(".avi")); });
    trap.step(180, [&] { Formats->EnableCustomFormat(); });
    trap.step(182, [&] {
        if (AVC1 == nullptr) {
            AVC1 = new Avc(Timer1, m_progressText, this);
            AVC1->setObjectName(QStringLiteral("AVC1"));
            Run->connectConverter(AVC1);
        }
    });
    restoreFilesAtOnce();
    restoreWindowGeometry();
    fitToScreen();
}

// The first size and a remembered one may be larger than the screen the window opens on
// (a small screen, a remembered place on a larger one): the window is brought within the
// screen's free area, so that no control is out of reach.
void Form1::fitToScreen() {
    const QRect now = geometry();
    QScreen* screen = QGuiApplication::screenAt(now.center());
    if (screen == nullptr)
        screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect frame = frameGeometry();
    const QMargins margins(now.left() - frame.left(), now.top() - frame.top(),
                           frame.right() - now.right(), frame.bottom() - now.bottom());
    const QRect fitted = FitWindowToArea(now, margins, screen->availableGeometry(),
                                         minimumSizeHint().expandedTo(minimumSize()));
    if (fitted == now)
        return;
    // A window that needs no move is left for the desktop to place, as at every start.
    if (fitted.topLeft() == now.topLeft())
        resize(fitted.size());
    else
        setGeometry(fitted);
}

// "Files at once" comes back as it was left (1 on a first start, and in place of a value
// that is no number); from then on every change is remembered.
void Form1::restoreFilesAtOnce() {
    bool number = false;
    const int files = m_settings.read(kFilesAtOnceKey, QStringLiteral("1")).toInt(&number);
    StatusLine->setFilesAtOnce(number ? files : 1);
    Run->setFilesAtOnce(StatusLine->filesAtOnce());
    connect(StatusLine, &RunStatusLine::filesAtOnceChanged, this,
            [this](int files) { m_settings.write(kFilesAtOnceKey, QString::number(files)); });
}

// The window comes back with the size and place it had when it was closed (Qt moves it
// onto a screen if that one is gone). Without a usable stored value it keeps its first
// size.
void Form1::restoreWindowGeometry() {
    const auto stored =
        QByteArray::fromBase64Encoding(m_settings.read(kGeometryKey, QString()).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (stored && !stored.decoded.isEmpty())
        restoreGeometry(stored.decoded);
}

void Form1::restoreSteps(ErrorTrap& trap) {
    // The boxes come back in this order, one step each from line 142; each key's default
    // is its control's first-start value.
    static const char* const kRestoreOrder[] = {"Op1", "Op2", "Op3",  "Op7",  "Op8",  "Op4", "Op5",
                                                "Op6", "Op9", "Op10", "Op11", "Op12", "Op13"};
    const auto& defaults = Catalogue::controlDefaults();
    int line = 142;
    for (const char* key : kRestoreOrder) {
        const auto entry = std::find_if(defaults.cbegin(), defaults.cend(), [key](const auto& e) {
            return e.key == QLatin1String(key);
        });
        trap.step(line, [&] {
            Formats->restoreText(entry->control, m_settings.read(entry->key, entry->value));
        });
        line += 2;
    }
}

void Form1::ApplySkin() {
    const QString skin = m_programFolder + QStringLiteral("/x/o.cjs");
    if (!QFile::exists(skin))
        return;
    QFile file(skin);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Failure(QStringLiteral("Cannot read the skin file ") + skin);
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

void Form1::Form_QueryUnload() {
    ErrorTrap trap(kUnloadLocation, reporter());
    // Saved in key order, Op1 to Op13, one step each from line 100.
    int line = 100;
    for (const Catalogue::ControlDefault& entry : Catalogue::controlDefaults()) {
        trap.step(line, [&] { m_settings.write(entry.key, Formats->storedText(entry.control)); });
        line += 2;
    }
    m_settings.write(kGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
    // A run still under way holds the component inside its wait; it is let go when the
    // run has ended and the close is repeated.
    trap.step(126, [&] {
        if (!runActive())
            releaseTranscoder();
    });
    trap.step(128, [&] { QCoreApplication::processEvents(); });
    trap.step(130, [&] {
        QCoreApplication::processEvents();
        m_settings.sync();
    });
}

void Form1::closeEvent(QCloseEvent* event) {
    Form_QueryUnload();
    if (runActive()) {
        // The run's event loop is still on the stack: ending now would pull the window and
        // the component out from under it. End the transcoder, let the run unwind, and
        // close once it has (endRun repeats the close).
        m_closeRequested = true;
        setEnabled(false);
        Run->stopRun();
        if (AVC1 != nullptr)
            AVC1->CancelConvert();
        event->ignore();
        return;
    }
    event->accept();
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The frame's width is known once the window is on the screen: fit again with it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        fitToScreen();
    }
}

void Form1::beginRun() {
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
    AVC1 = nullptr;
}

RunControls::Choice Form1::runChoice() const {
    RunControls::Choice choice;
    choice.profile = Formats->profileForRun();
    choice.values = Formats->customValues();
    Frame1->readChoice(choice.values);
    choice.skipExisting = Frame1->skipExisting();
    return choice;
}

QString Form1::listSizeEstimate(const QString& profile, const ProfileFormValues& values) const {
    // The files read so far that hold media; the others add nothing to know.
    QList<MediaFacts> sources;
    for (const JobListArea::SourceRead* read : ListView1->sourceReads())
        if (read != nullptr && read->facts)
            sources.append(*read->facts);
    if (sources.isEmpty())
        return {};
    const std::optional<SizeRange> total = SizeEstimate::forSources(profile, values, sources);
    return total ? SizeEstimate::text(*total, static_cast<int>(sources.size())) : QString();
}

void Form1::markUnwritable() {
    try {
        Formats->markUnwritable();
    } catch (const Failure& failure) {
        reporter()(ApplicationTitle(), failure.description());
    }
}

void Form1::PushButton3_Click() {
    ErrorTrap trap(kClearLocation, reporter());
    trap.step(100, [&] { ListView1->clearRows(); });
}

void Form1::addPaths(const QStringList& paths) {
    m_intake->ListView1_OLEDragDrop(paths);
}

void Form1::bringToFront() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void Form1::takeHandOver(const QStringList& paths) {
    bringToFront();
    addPaths(paths);
}

} // namespace clipvane
