// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LibAv.h"
#include "gui/FixedLinesLabel.h"
#include "gui/WindowHarness.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetStore.h"
#include "profiles/ProfileDescription.h"
#include "profiles/ProfileFormValues.h"
#include "support/ChooseItem.h"
#include "support/TestClip.h"
#include "support/WindowPart.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace clipvane;
using clipvane::test::choose;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

QString lineOf(const Form1& w) {
    return part<QLabel>(w, "ProfileMakes")->text();
}

QString tooltipOf(const Form1& w, const QString& profile) {
    QComboBox* box = part<QComboBox>(w, "Combo1");
    return box->itemData(box->findText(profile), Qt::ToolTipRole).toString();
}

// The line is worded once FFmpeg's libraries are open, which the window has done on
// another thread after it showed.
bool worded(const Form1& w) {
    return AvOpened() && !lineOf(w).isEmpty();
}

// What the profile makes with the custom boxes as they are now.
QString describedNow(const Form1& w, const QString& profile) {
    return ProfileDescription::of(profile, part<FormatFrames>(w, "FormatFrames")->customValues());
}

void saveGrab(const QPixmap& picture, const QString& name) {
    const QString target = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    if (!target.isEmpty())
        QVERIFY(picture.save(target + QLatin1Char('/') + name));
}

} // namespace

// The line under the profile box and the profile items' tooltips: what the chosen profile
// makes, worded the same way in both places, following the custom boxes for "Custom Format".
class TestProfileMakes : public QObject {
    Q_OBJECT
private slots:
    void theLineTellsTheChosenProfile_data();
    void theLineTellsTheChosenProfile();
    void customFormatFollowsTheBoxes_data();
    void customFormatFollowsTheBoxes();
    void aPresetTellsItsValues();
    void theEstimateFollowsTheListAndTheProfile();
    void theLineNeverResizesTheWindow();
    void theListOpenedOnTodaysProfiles();
};

void TestProfileMakes::theLineTellsTheChosenProfile_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("makes"); // what the words must name
    QTest::addColumn<QString>("grab");
    QTest::newRow("catalogue") << "AVI (MPEG4-XviD-Compatible)"
                               << "Makes .avi files: MPEG-4 (XviD) video"
                               << "line-avi.png";
    QTest::newRow("today") << "MP4 H.264 (plays everywhere)"
                           << "Makes .mp4 files"
                           << "line-mp4.png";
    QTest::newRow("today, sound") << "FLAC sound (lossless)"
                                  << "Makes .flac files"
                                  << "";
    QTest::newRow("custom") << "Custom Format"
                            << "Makes .avi files"
                            << "line-custom.png";
}

void TestProfileMakes::theLineTellsTheChosenProfile() {
    QFETCH(QString, profile);
    QFETCH(QString, makes);
    QFETCH(QString, grab);

    WindowHarness h;
    Form1& w = h.start();
    QTRY_VERIFY_WITH_TIMEOUT(worded(w), 20000);
    choose(part<QComboBox>(w, "Combo1"), profile);
    QTRY_COMPARE(lineOf(w), describedNow(w, profile));
    QVERIFY2(lineOf(w).startsWith(makes), qPrintable(lineOf(w)));
    // The same words as the item's tooltip, once the list has opened.
    part<QComboBox>(w, "Combo1")->showPopup();
    part<QComboBox>(w, "Combo1")->hidePopup();
    QCOMPARE(tooltipOf(w, profile), lineOf(w));

    // Read by assistive technology as its text, with what it is for as its description.
    QLabel* line = part<QLabel>(w, "ProfileMakes");
    QVERIFY(line->wordWrap());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(line);
    QVERIFY(face != nullptr);
    QCOMPARE(face->text(QAccessible::Name), lineOf(w));
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("What the chosen profile makes"));
    if (!grab.isEmpty())
        saveGrab(w.grab(), grab);
}

void TestProfileMakes::customFormatFollowsTheBoxes_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value"); // a box's text; "click" for a button
    QTest::addColumn<QString>("shown"); // what the line says then
    QTest::newRow("extension") << "Combo9"
                               << ".mkv"
                               << "Makes .mkv files";
    QTest::newRow("video codec") << "Combo2"
                                 << "wmv2"
                                 << "Windows Media 8";
    QTest::newRow("video bit rate") << "Combo3"
                                    << "1500"
                                    << "1500 kb/s";
    QTest::newRow("frame rate") << "Combo7"
                                << "25"
                                << "at 25 a second";
    QTest::newRow("size") << "Combo8"
                          << "640x480"
                          << "640x480";
    QTest::newRow("sound codec") << "Combo4"
                                 << "mp3"
                                 << "MP3 sound";
    QTest::newRow("sound bit rate") << "Combo5"
                                    << "192"
                                    << "192 kb/s";
    QTest::newRow("sample rate") << "Combo6"
                                 << "22050"
                                 << "22.05 kHz";
    QTest::newRow("mono") << "Option1"
                          << "click"
                          << "mono";
    QTest::newRow("same quality") << "Check1"
                                  << "click"
                                  << "best quality";
}

void TestProfileMakes::customFormatFollowsTheBoxes() {
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QString, shown);

    WindowHarness h;
    Form1& w = h.start();
    QTRY_VERIFY_WITH_TIMEOUT(worded(w), 20000);
    choose(part<QComboBox>(w, "Combo1"), Catalogue::customFormat());
    QTRY_COMPARE(lineOf(w), describedNow(w, Catalogue::customFormat()));
    const QString before = lineOf(w);
    QVERIFY2(before.startsWith(QStringLiteral("Makes .avi files")), qPrintable(before));
    QVERIFY2(!before.contains(shown), qPrintable(before));

    if (value == QLatin1String("click")) {
        QTest::mouseClick(part<QAbstractButton>(w, qPrintable(control)), Qt::LeftButton);
    } else {
        QComboBox* box = part<QComboBox>(w, qPrintable(control));
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), value);
    }
    QTRY_COMPARE(lineOf(w), describedNow(w, Catalogue::customFormat()));
    QVERIFY2(lineOf(w).contains(shown), qPrintable(lineOf(w)));
    // The item's tooltip follows as well, without the list opening.
    QCOMPARE(tooltipOf(w, Catalogue::customFormat()), lineOf(w));
    QCOMPARE(QAccessible::queryAccessibleInterface(part<QLabel>(w, "ProfileMakes"))
                 ->text(QAccessible::Name),
             lineOf(w));
}

void TestProfileMakes::aPresetTellsItsValues() {
    WindowHarness h;
    ProfileFormValues values;
    values.Combo2 = QStringLiteral("h264");
    values.Combo3 = QStringLiteral("900");
    values.Combo4 = QStringLiteral("mp3");
    values.Combo5 = QStringLiteral("96");
    values.Combo6 = QStringLiteral("22050");
    values.Combo7 = QStringLiteral("25");
    values.Combo8 = QStringLiteral("176x144");
    values.Combo9 = QStringLiteral(".mkv");
    values.Option1 = true;
    PresetStore(PresetStore::folderBeside(h.settingsFile())).save(QStringLiteral("Phone"), values);
    Form1& w = h.start();
    QTRY_VERIFY_WITH_TIMEOUT(worded(w), 20000);
    choose(part<QComboBox>(w, "Combo1"), QStringLiteral("Phone"));
    QTRY_VERIFY2(lineOf(w).startsWith(QStringLiteral("Makes .mkv files")), qPrintable(lineOf(w)));
    QVERIFY2(lineOf(w).contains(QStringLiteral("176x144")), qPrintable(lineOf(w)));
    QCOMPARE(lineOf(w), ProfileDescription::of(Catalogue::customFormat(), values));
    // Its item tells the same once the list has opened.
    part<QComboBox>(w, "Combo1")->showPopup();
    part<QComboBox>(w, "Combo1")->hidePopup();
    QCOMPARE(tooltipOf(w, QStringLiteral("Phone")), lineOf(w));
}

// With files in the list the line ends with what they would come to, read off the
// window's thread; it follows rows coming and going, and the profile.
void TestProfileMakes::theEstimateFollowsTheListAndTheProfile() {
    QTemporaryDir media;
    const QString first = media.filePath(QStringLiteral("first.mp4"));
    const QString second = media.filePath(QStringLiteral("second.mp4"));
    test::TestClip longer;
    longer.seconds = 4;
    test::TestClip smaller;
    smaller.size = QStringLiteral("320x240");
    QVERIFY(test::MakeTestClip(first, longer));
    QVERIFY(test::MakeTestClip(second, smaller));
    const QString notMedia = media.filePath(QStringLiteral("notes.mp4"));
    {
        QFile file(notMedia);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a film") > 0);
    }

    WindowHarness h;
    Form1& w = h.start();
    QTRY_VERIFY_WITH_TIMEOUT(worded(w), 20000);
    JobListArea& list = *part<JobListArea>(w, "ListView1");
    const QString makes = describedNow(w, QStringLiteral("AVI (MPEG4-XviD-Best Quality)"));
    QTRY_COMPARE(lineOf(w), makes);

    const QString dash = QStringLiteral(" \u2014 ");
    list.append(first);
    QTRY_VERIFY2(lineOf(w).startsWith(makes + dash + QStringLiteral("about ")) &&
                     lineOf(w).endsWith(QStringLiteral(" for 1 file")),
                 qPrintable(lineOf(w)));
    list.append(second);
    // A file that is no film adds nothing, and is not counted.
    list.append(notMedia);
    QTRY_VERIFY2(lineOf(w).endsWith(QStringLiteral(" for 2 files")), qPrintable(lineOf(w)));
    const QString both = lineOf(w);
    QTRY_VERIFY(list.sourceReads().at(2) != nullptr);
    QCOMPARE(lineOf(w), both);

    // Another profile, another estimate for the same files.
    choose(part<QComboBox>(w, "Combo1"), QStringLiteral("MOV ProRes 422 (for editing)"));
    QTRY_VERIFY2(lineOf(w).startsWith(
                     describedNow(w, QStringLiteral("MOV ProRes 422 (for editing)")) + dash) &&
                     lineOf(w).endsWith(QStringLiteral(" for 2 files")),
                 qPrintable(lineOf(w)));
    QVERIFY(lineOf(w).mid(lineOf(w).indexOf(dash)) != both.mid(both.indexOf(dash)));
    saveGrab(w.grab(), QStringLiteral("line-estimate.png"));

    // A row removed, then the list cleared: the estimate follows and goes.
    list.removeRows({0});
    QTRY_VERIFY2(lineOf(w).endsWith(QStringLiteral(" for 1 file")), qPrintable(lineOf(w)));
    list.clearRows();
    QTRY_COMPARE(lineOf(w), describedNow(w, QStringLiteral("MOV ProRes 422 (for editing)")));
}

// The line keeps its place and height whatever it says: nothing under it moves, and the
// window keeps its size, also at the smallest size it fits.
void TestProfileMakes::theLineNeverResizesTheWindow() {
    WindowHarness h;
    Form1& w = h.start();
    QTRY_VERIFY_WITH_TIMEOUT(worded(w), 20000);
    // The longest estimate a list could have, after each profile's words.
    part<FormatFrames>(w, "FormatFrames")->setSizeEstimate([](const QString&, const auto&) {
        return QStringLiteral("about 999.9 MB for 99,999 files, 9,999 of them not yet read");
    });
    w.resize(w.minimumSizeHint());
    QCoreApplication::processEvents();
    const QSize window = w.size();
    const QSize minimum = w.minimumSizeHint();
    const QRect line = part<QLabel>(w, "ProfileMakes")->geometry();
    const QRect below = part<QWidget>(w, "Frame4")->geometry();

    QStringList profiles = Catalogue::profiles() + Catalogue::todayProfiles();
    for (const QString& profile : std::as_const(profiles)) {
        choose(part<QComboBox>(w, "Combo1"), profile);
        QTRY_VERIFY(lineOf(w).startsWith(describedNow(w, profile) + QStringLiteral(" \u2014 ")));
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), window);
        QCOMPARE(w.minimumSizeHint(), minimum);
        QCOMPARE(part<QLabel>(w, "ProfileMakes")->geometry(), line);
        QCOMPARE(part<QWidget>(w, "Frame4")->geometry(), below);
        // Every word in view: each built-in profile's words fit the line.
        QVERIFY2(!part<FixedLinesLabel>(w, "ProfileMakes")->isCut(), qPrintable(lineOf(w)));
    }
}

void TestProfileMakes::theListOpenedOnTodaysProfiles() {
    WindowHarness h;
    Form1& w = h.start();
    QTRY_VERIFY_WITH_TIMEOUT(worded(w), 20000);
    QComboBox* box = part<QComboBox>(w, "Combo1");
    choose(box, Catalogue::todayProfiles().first());
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    list->scrollTo(list->model()->index(box->count() - 1, 0));
    // Every built-in profile tells what it makes; the separators tell nothing.
    for (const QString& profile : Catalogue::profiles() + Catalogue::todayProfiles())
        QVERIFY2(tooltipOf(w, profile).startsWith(QStringLiteral("Makes ")), qPrintable(profile));
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).isEmpty())
            QVERIFY(!box->itemData(i, Qt::ToolTipRole).isValid());
    saveGrab(list->window()->grab(), QStringLiteral("list-today.png"));
    box->hidePopup();
}

QTEST_MAIN(TestProfileMakes)
#include "tst_profilemakes.moc"
