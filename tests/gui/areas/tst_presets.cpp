// SPDX-License-Identifier: GPL-3.0-or-later
// The user's own presets in the window: saved from the custom boxes, listed after the
// profiles, used by a run as "Custom Format" with their values, refused when their file
// cannot be used, and deleted.
#include "RunFixture.h"

#include "gui/Form1.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/PresetArea.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetStore.h"
#include "support/ChooseItem.h"
#include "support/Probe.h"
#include "support/TestClip.h"
#include "support/WindowPart.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>

using namespace clipvane;
using clipvane::test::choose;
using clipvane::test::part;
using clipvane::test::RunFixture;
using clipvane::test::WindowHarness;

class TestPresets : public QObject {
    Q_OBJECT
private slots:
    void withNoPresetTheBoxIsTheCatalogue();
    void savedPresetIsListedKeptAndConvertsWithItsValues();
    // A preset made from one of today's profiles starts with its codecs and rates in the
    // boxes and converts by its way and limits, also after a restart.
    void presetFromATodayProfileKeepsItsWay();
    void presetThatCannotBeUsedIsRefusedWhole_data();
    void presetThatCannotBeUsedIsRefusedWhole();
    void settingsThatCannotBeKeptAreNotSaved();
    void savingUnderATakenNameAsksFirst();
    void deletedPresetLeavesTheBox();
};

namespace {

// A separator counts as an item and has an empty text, so a list with one preset reads as the
// profiles, then "", then the preset's name.
QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

void setBox(QComboBox* box, const QString& text) {
    // Writes into the edit field and chooses no item, so that texts the list need not hold, such
    // as "360 -maxrate 500", can be entered.
    box->setEditText(text);
}

// The custom boxes as a camera preset has them.
void fillCamera(FormatFrames& f) {
    // Later checks rely on these values: the converted file is probed for h264, a width of 176,
    // mp3 and 22050, and the stored Combo3 is compared with "900". Change them together.
    setBox(part<QComboBox>(f, "Combo2"), QStringLiteral("h264"));
    setBox(part<QComboBox>(f, "Combo3"), QStringLiteral("900"));
    setBox(part<QComboBox>(f, "Combo7"), QStringLiteral("25"));
    setBox(part<QComboBox>(f, "Combo8"), QStringLiteral("176x144"));
    setBox(part<QComboBox>(f, "Combo9"), QStringLiteral(".mkv"));
    setBox(part<QComboBox>(f, "Combo4"), QStringLiteral("mp3"));
    setBox(part<QComboBox>(f, "Combo5"), QStringLiteral("96"));
    setBox(part<QComboBox>(f, "Combo6"), QStringLiteral("22050"));
    part<QCheckBox>(f, "Check2")->setChecked(true);
    // The first flag is Option1 and the second Option2; this pair is what gives the converted file
    // one channel.
    f.setChannels(true, false);
}

// True means that the window asked for a name and took the queued one, not that a preset was
// saved: a refused save returns true as well. Callers check the reports or the store for the
// outcome.
bool saveAs(WindowHarness& h, const QString& name) {
    h.dialogs.inputAnswers.enqueue(name);
    QTest::mouseClick(part<QPushButton>(h.window, "SavePreset"), Qt::LeftButton);
    return h.dialogs.inputAnswers.isEmpty();
}

// The profile box without presets: the catalogue, then today's profiles behind a separator.
QStringList builtInItems() {
    return Catalogue::profiles() + QStringList{QString()} + Catalogue::todayProfiles();
}

QString presetFolder(const WindowHarness& h) {
    // Derived from the harness's settings file, so each harness with its own settings file also
    // has its own preset folder.
    return PresetStore::folderBeside(h.settingsFile());
}

} // namespace

void TestPresets::withNoPresetTheBoxIsTheCatalogue() {
    WindowHarness h;
    Form1& w = h.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");
    QCOMPARE(itemsOf(part<QComboBox>(f, "Combo1")), builtInItems());
    QCOMPARE(part<QComboBox>(f, "Combo1")->currentText(),
             QStringLiteral("AVI (MPEG4-XviD-Best Quality)"));
    QVERIFY(!part<QPushButton>(f, "SavePreset")->isEnabled());
    QVERIFY(!part<QPushButton>(f, "DeletePreset")->isEnabled());
    choose(part<QComboBox>(f, "Combo1"), Catalogue::customFormat());
    QVERIFY(part<QPushButton>(f, "SavePreset")->isEnabled());
    QVERIFY(!part<QPushButton>(f, "DeletePreset")->isEnabled());
    QVERIFY(!QFileInfo::exists(presetFolder(h)));
    QVERIFY(h.reports().isEmpty());
}

void TestPresets::savedPresetIsListedKeptAndConvertsWithItsValues() {
    RunFixture run;
    Form1& w = run.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");
    choose(part<QComboBox>(f, "Combo1"), Catalogue::customFormat());
    fillCamera(f);
    QVERIFY(saveAs(run.h, QStringLiteral("  Camera 2  ")));
    QCOMPARE(run.h.dialogs.callsOf(QStringLiteral("input")).first().title,
             QStringLiteral("Save as Preset"));
    QVERIFY(run.h.reports().isEmpty());

    // Its own file, after the profiles under a separator, and chosen.
    const PresetStore store(presetFolder(run.h));
    QCOMPARE(store.names(), QStringList{QStringLiteral("Camera 2")});
    QVERIFY(QFileInfo::exists(presetFolder(run.h) + QStringLiteral("/Camera 2.preset")));
    QCOMPARE(itemsOf(part<QComboBox>(f, "Combo1")),
             builtInItems() + QStringList({QString(), "Camera 2"}));
    QCOMPARE(part<QComboBox>(f, "Combo1")->currentText(), QStringLiteral("Camera 2"));
    QVERIFY(part<QPushButton>(f, "DeletePreset")->isEnabled());

    // A look at the window with the preset and at the codec list's marked items, when asked.
    const QString target = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    if (!target.isEmpty()) {
        QVERIFY(w.grab().save(target + QStringLiteral("/window-preset.png")));
        for (QComboBox* box : {part<QComboBox>(f, "Combo1"), part<QComboBox>(f, "Combo2"),
                               part<QComboBox>(f, "Combo9")}) {
            box->showPopup();
            QVERIFY(box->view()->window()->grab().save(target + QStringLiteral("/list-") +
                                                       box->objectName() + QStringLiteral(".png")));
            box->hidePopup();
        }
    }

    // Other values in the boxes, another profile, then the preset again: its values return.
    choose(part<QComboBox>(f, "Combo1"), Catalogue::customFormat());
    setBox(part<QComboBox>(f, "Combo2"), QStringLiteral("mpeg4"));
    setBox(part<QComboBox>(f, "Combo9"), QStringLiteral(".avi"));
    part<QCheckBox>(f, "Check2")->setChecked(false);
    f.setChannels(false, true);
    choose(part<QComboBox>(f, "Combo1"), QStringLiteral("MP3 Sound (MP3)"));
    QVERIFY(!part<QComboBox>(f, "Combo2")->isEnabled());
    choose(part<QComboBox>(f, "Combo1"), QStringLiteral("Camera 2"));
    QVERIFY(part<QComboBox>(f, "Combo2")->isEnabled());
    QCOMPARE(part<QComboBox>(f, "Combo2")->currentText(), QStringLiteral("h264"));
    QCOMPARE(part<QComboBox>(f, "Combo9")->currentText(), QStringLiteral(".mkv"));
    QVERIFY(part<QCheckBox>(f, "Check2")->isChecked());
    QVERIFY(part<QRadioButton>(f, "Option1")->isChecked() &&
            !part<QRadioButton>(f, "Option2")->isChecked());
    QCOMPARE(f.profileForRun(), Catalogue::customFormat());

    // A run converts with it.
    const QString clip = run.media.filePath(QStringLiteral("holiday.mp4"));
    QVERIFY(test::MakeTestClip(clip, {.size = "320x240", .rate = "25", .codecArguments = {}}));
    part<JobListArea>(w, "ListView1")->append(clip);
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QCOMPARE(run.messages(), QStringList{QStringLiteral("Done.")});
    const QJsonObject probe = test::ProbeFile(run.out.filePath(QStringLiteral("holiday.mkv")));
    QVERIFY(!probe.isEmpty());
    for (const QJsonValue& stream : probe.value("streams").toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value("codec_type").toString() == QLatin1String("video")) {
            QCOMPARE(s.value("codec_name").toString(), QStringLiteral("h264"));
            QCOMPARE(s.value("width").toInt(), 176);
        } else {
            QCOMPARE(s.value("codec_name").toString(), QStringLiteral("mp3"));
            QCOMPARE(s.value("channels").toInt(), 1);
            QCOMPARE(s.value("sample_rate").toString(), QStringLiteral("22050"));
        }
    }

    // After a restart it is there and still chosen, with the boxes as they were.
    Form1& again = run.h.restart();
    QCOMPARE(part<QComboBox>(again, "Combo1")->currentText(), QStringLiteral("Camera 2"));
    QCOMPARE(part<QComboBox>(again, "Combo2")->currentText(), QStringLiteral("h264"));
    QVERIFY(part<QComboBox>(again, "Combo2")->isEnabled());
    QVERIFY(run.h.reports().isEmpty());
}

void TestPresets::presetFromATodayProfileKeepsItsWay() {
    RunFixture run;
    Form1& w = run.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");
    const QString base = QStringLiteral("MP4 H.264 720p");
    choose(part<QComboBox>(f, "Combo1"), base);
    QVERIFY(part<QPushButton>(f, "SavePreset")->isEnabled());
    QVERIFY(!part<QComboBox>(f, "Combo2")->isEnabled());
    QVERIFY(saveAs(run.h, QStringLiteral("Phone 720")));
    QVERIFY(run.h.reports().isEmpty());
    QVERIFY(run.h.dialogs.callsOf(QStringLiteral("input")).first().text.contains(base));

    // Chosen, with the profile's codecs and rates in the boxes, and the file names it.
    QCOMPARE(part<QComboBox>(f, "Combo1")->currentText(), QStringLiteral("Phone 720"));
    QCOMPARE(part<QComboBox>(f, "Combo2")->currentText(), QStringLiteral("h264"));
    QCOMPARE(part<QComboBox>(f, "Combo9")->currentText(), QStringLiteral(".mp4"));
    QCOMPARE(part<QComboBox>(f, "Combo4")->currentText(), QStringLiteral("aac"));
    QCOMPARE(part<QComboBox>(f, "Combo3")->currentText(), QString());
    QCOMPARE(f.customValues().BasedOn, base);
    QCOMPARE(f.profileForRun(), Catalogue::customFormat());
    QFile file(presetFolder(run.h) + QStringLiteral("/Phone 720.preset"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("based-on = MP4 H.264 720p\n"));

    // A run converts by the profile's limits: a full-HD clip comes out at 720p.
    const QString clip = run.media.filePath(QStringLiteral("wide.mp4"));
    QVERIFY(test::MakeTestClip(clip, {.size = "1920x1080", .rate = "25", .codecArguments = {}}));
    part<JobListArea>(w, "ListView1")->append(clip);
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QCOMPARE(run.messages(), QStringList{QStringLiteral("Done.")});
    const QJsonObject probe = test::ProbeFile(run.out.filePath(QStringLiteral("wide.mp4")));
    bool video = false;
    for (const QJsonValue& stream : probe.value("streams").toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value("codec_type").toString() == QLatin1String("video")) {
            video = true;
            QCOMPARE(s.value("width").toInt(), 1280);
            QCOMPARE(s.value("height").toInt(), 720);
        }
    }
    QVERIFY(video);

    // After a restart the preset still starts from the profile.
    Form1& again = run.h.restart();
    FormatFrames& g = *part<FormatFrames>(again, "FormatFrames");
    QCOMPARE(part<QComboBox>(again, "Combo1")->currentText(), QStringLiteral("Phone 720"));
    QCOMPARE(g.customValues().BasedOn, base);
    QVERIFY(run.h.reports().isEmpty());
}

// The reason is only a fragment of the message, searched for with contains(). Lines are counted
// from 1: the third line of the damaged file, "frame-rate", has no "=". Empty file contents stand
// for a deleted file.
void TestPresets::presetThatCannotBeUsedIsRefusedWhole_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("damaged") << QByteArray("version = 1\nvideo-codec = h264\nframe-rate\n")
                             << "line 3 is not \"key = value\"";
    QTest::newRow("newer") << QByteArray("version = 7\n") << "newer version of Clipvane";
    QTest::newRow("removed") << QByteArray() << "cannot be read";
}

// Saves a good preset through the window, spoils its file behind the window's back and then
// chooses it, so the fault is met on loading and not on saving.
void TestPresets::presetThatCannotBeUsedIsRefusedWhole() {
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    WindowHarness h;
    Form1& w = h.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");
    choose(part<QComboBox>(f, "Combo1"), Catalogue::customFormat());
    fillCamera(f);
    QVERIFY(saveAs(h, QStringLiteral("Shared")));
    choose(part<QComboBox>(f, "Combo1"), Catalogue::customFormat());
    // "mpeg4" differs from the "h264" in the saved preset. If the refused preset reached the boxes
    // even in part, this one would show it.
    setBox(part<QComboBox>(f, "Combo2"), QStringLiteral("mpeg4"));
    // Leaves a profile chosen that is neither the custom format nor the preset, so that going back
    // to it after the refusal can be told apart from falling back to a default.
    choose(part<QComboBox>(f, "Combo1"), QStringLiteral("WAVE Sound (WAV)"));

    const QString path = PresetStore(presetFolder(h)).pathFor(QStringLiteral("Shared"));
    if (file.isEmpty()) {
        QVERIFY(QFile::remove(path));
    } else {
        // The QFile closes at the end of this block and so flushes what was written; the window
        // reads the file only after that, in choose().
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(file);
    }
    // The name can still be chosen although its file was changed or removed, since the list was
    // filled before that.
    choose(part<QComboBox>(f, "Combo1"), QStringLiteral("Shared"));
    QCOMPARE(h.reports().size(), 1);
    const QString told = h.reports().first().text;
    QVERIFY2(told.startsWith(QStringLiteral("The preset \"Shared\" cannot be used: ")) &&
                 told.contains(reason),
             qPrintable(told));
    // Nothing of it reached the boxes, and the box shows what it showed before.
    QCOMPARE(part<QComboBox>(f, "Combo1")->currentText(), QStringLiteral("WAVE Sound (WAV)"));
    QCOMPARE(part<QComboBox>(f, "Combo2")->currentText(), QStringLiteral("mpeg4"));
    QVERIFY(!part<QComboBox>(f, "Combo2")->isEnabled());
    // A preset whose file is gone leaves the list.
    QCOMPARE(f.presetNames().isEmpty(), file.isEmpty());
}

void TestPresets::settingsThatCannotBeKeptAreNotSaved() {
    WindowHarness h;
    Form1& w = h.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");
    choose(part<QComboBox>(f, "Combo1"), Catalogue::customFormat());
    setBox(part<QComboBox>(f, "Combo2"), QStringLiteral("vc9"));
    QVERIFY(saveAs(h, QStringLiteral("Old codec")));
    setBox(part<QComboBox>(f, "Combo2"), QStringLiteral("mpeg4"));
    setBox(part<QComboBox>(f, "Combo3"), QStringLiteral("360 -maxrate 500"));
    QVERIFY(saveAs(h, QStringLiteral("Two words")));
    setBox(part<QComboBox>(f, "Combo3"), QStringLiteral("360"));
    QVERIFY(saveAs(h, QStringLiteral("Custom Format")));
    QVERIFY(saveAs(h, QStringLiteral("Opus sound")));

    const QList<test::ScriptedDialogs::Call> told = h.reports();
    QCOMPARE(told.size(), 4);
    QVERIFY2(told[0].text.contains(QStringLiteral("\"vc9\" cannot be written")),
             qPrintable(told[0].text));
    QVERIFY2(told[1].text.contains(QStringLiteral("holds a blank")), qPrintable(told[1].text));
    // Neither a catalogue profile's name nor one of today's profiles' names.
    for (const int i : {2, 3})
        QVERIFY2(told[i].text.contains(QStringLiteral("is the name of a profile")),
                 qPrintable(told[i].text));
    QVERIFY(!QFileInfo::exists(presetFolder(h)));
    QCOMPARE(itemsOf(part<QComboBox>(f, "Combo1")), builtInItems());
}

// Saves "Camera" three times. The first finds the name free and asks nothing, the second is
// answered with no, the third with yes.
void TestPresets::savingUnderATakenNameAsksFirst() {
    WindowHarness h;
    Form1& w = h.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");
    choose(part<QComboBox>(f, "Combo1"), Catalogue::customFormat());
    fillCamera(f);
    QVERIFY(saveAs(h, QStringLiteral("Camera")));
    setBox(part<QComboBox>(f, "Combo3"), QStringLiteral("1500"));
    h.dialogs.questionAnswers.enqueue(false);
    QVERIFY(saveAs(h, QStringLiteral("Camera")));
    // The same store is used for both checks, so load() has to see what the window wrote in
    // between: "900" after the no, "1500" after the yes.
    const PresetStore store(presetFolder(h));
    QCOMPARE(store.load(QStringLiteral("Camera")).values->Combo3, QStringLiteral("900"));
    h.dialogs.questionAnswers.enqueue(true);
    QVERIFY(saveAs(h, QStringLiteral("Camera")));
    QCOMPARE(store.load(QStringLiteral("Camera")).values->Combo3, QStringLiteral("1500"));
    // Two questions for three saves, so the save under a free name did not ask.
    QCOMPARE(h.dialogs.callsOf(QStringLiteral("question")).size(), 2);
    // The name asked for next time is the chosen preset's.
    QVERIFY(saveAs(h, QString()));
    // The empty answer was only needed to open the dialog once more. Its extra text holds the name
    // it offered, and the list below shows that no preset came of it.
    QCOMPARE(h.dialogs.callsOf(QStringLiteral("input")).last().extra, QStringLiteral("Camera"));
    QCOMPARE(f.presetNames(), QStringList{QStringLiteral("Camera")});
}

void TestPresets::deletedPresetLeavesTheBox() {
    WindowHarness h;
    Form1& w = h.start();
    FormatFrames& f = *part<FormatFrames>(w, "FormatFrames");
    choose(part<QComboBox>(f, "Combo1"), Catalogue::customFormat());
    fillCamera(f);
    QVERIFY(saveAs(h, QStringLiteral("b")));
    QVERIFY(saveAs(h, QStringLiteral("a")));
    QCOMPARE(f.presetNames(), (QStringList{"a", "b"}));

    h.dialogs.questionAnswers.enqueue(false);
    QTest::mouseClick(part<QPushButton>(f, "DeletePreset"), Qt::LeftButton);
    QCOMPARE(f.presetNames(), (QStringList{"a", "b"}));
    h.dialogs.questionAnswers.enqueue(true);
    QTest::mouseClick(part<QPushButton>(f, "DeletePreset"), Qt::LeftButton);
    QCOMPARE(h.dialogs.callsOf(QStringLiteral("question")).last().text,
             QStringLiteral("Delete the preset \"a\"?"));
    QCOMPARE(f.presetNames(), QStringList{QStringLiteral("b")});
    QCOMPARE(part<QComboBox>(f, "Combo1")->currentText(), Catalogue::customFormat());
    QCOMPARE(part<QComboBox>(f, "Combo2")->currentText(), QStringLiteral("h264"));
    QVERIFY(!part<QPushButton>(f, "DeletePreset")->isEnabled());

    choose(part<QComboBox>(f, "Combo1"), QStringLiteral("b"));
    h.dialogs.questionAnswers.enqueue(true);
    QTest::mouseClick(part<QPushButton>(f, "DeletePreset"), Qt::LeftButton);
    QCOMPARE(itemsOf(part<QComboBox>(f, "Combo1")), builtInItems());
    QVERIFY(PresetStore(presetFolder(h)).names().isEmpty());
    QVERIFY(h.reports().isEmpty());
}

int main(int argc, char* argv[]) {
    // Created before the test object and its windows, because no widget may exist without a
    // QApplication, and destroyed after them.
    QApplication app(argc, argv);
    TestPresets test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_presets.moc"
