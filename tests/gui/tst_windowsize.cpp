// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowHarness.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/RunArea.h"
#include "gui/areas/RunStatusLine.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

// The window on small screens and between starts: it fits a 1024x768 screen with a
// panel, and it comes back with the size and place it had. The tests run on an offscreen
// screen of 1024x728, the free area of such a screen (see main below).
class TestWindowSize : public QObject {
    Q_OBJECT
private slots:
    void fitsASmallScreenWithAPanel_data();
    void fitsASmallScreenWithAPanel();
    void sizeAndPlaceComeBackAfterARestart();
    void anUnreadableStoredValueGivesTheFirstStartSize_data();
    void anUnreadableStoredValueGivesTheFirstStartSize();
    void firstAndRememberedWindowsFitTheScreen();
};

void TestWindowSize::fitsASmallScreenWithAPanel_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("cancelCaption");
    QTest::newRow("first start") << "AVI (MPEG4-XviD-Best Quality)" << false;
    QTest::newRow("custom format during a run") << "Custom Format" << true;
}

void TestWindowSize::fitsASmallScreenWithAPanel() {
    QFETCH(QString, profile);
    QFETCH(bool, cancelCaption);

    WindowHarness h;
    Form1& w = h.start();
    QVERIFY(part<FormatFrames>(w, "FormatFrames")->selectProfile(profile));
    if (cancelCaption) {
        part<QPushButton>(w, "PushButton5")->setText(QStringLiteral("&") + RunArea::kCancelCaption);
        part<RunStatusLine>(w, "RunStatusLine")->runStarted(1); // shows "Stop"
        part<RunStatusLine>(w, "RunStatusLine")
            ->fileStarted(1, 1, QStringLiteral("/v/") + QString(300, QLatin1Char('x')));
    }
    // The box's widest item: the longest name of either group.
    QComboBox* box = part<QComboBox>(w, "Combo1");
    int widest = 0;
    for (int i = 1; i < box->count(); ++i)
        if (box->itemText(i).size() > box->itemText(widest).size())
            widest = i;
    box->setCurrentIndex(widest);

    const QSize smallScreenLessPanel(1024, 768 - 40);
    const QSize needed = w.minimumSizeHint();
    QVERIFY2(needed.width() <= smallScreenLessPanel.width() &&
                 needed.height() <= smallScreenLessPanel.height(),
             qPrintable(QStringLiteral("needs %1x%2").arg(needed.width()).arg(needed.height())));
    // Laid out at that size, nothing is squeezed below what it asks for.
    w.resize(smallScreenLessPanel);
    QCoreApplication::processEvents();
    for (QWidget* child : w.findChildren<QWidget*>()) {
        const QSize asked = child->minimumSizeHint().boundedTo(child->maximumSize());
        // A widget that ignores its size hint (the run's status text) is cut on purpose.
        if (!child->isVisible() || asked.isEmpty() ||
            child->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            continue;
        QVERIFY2(child->width() >= asked.width(), qPrintable(child->objectName()));
    }
    // A look at the window on that screen, when asked.
    const QString target = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    if (!target.isEmpty())
        QVERIFY(w.grab().save(target + QStringLiteral("/window-small-screen-") +
                              QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                              QStringLiteral(".png")));
}

void TestWindowSize::sizeAndPlaceComeBackAfterARestart() {
    WindowHarness h;
    Form1& first = h.start();
    const QRect free = first.screen()->availableGeometry();
    QCOMPARE(free.size(), QSize(1024, 728));
    const QRect chosen(free.topLeft() + QPoint(37, 23), first.minimumSizeHint() + QSize(31, 17));
    QVERIFY(free.contains(chosen));
    first.setGeometry(chosen);
    QCoreApplication::processEvents();
    QCOMPARE(first.geometry(), chosen);

    Form1& second = h.restart();
    QCOMPARE(second.geometry(), chosen);
    QVERIFY(h.onDisk(Form1::kGeometryKey).has_value());
    QVERIFY(h.reports().isEmpty());

    // A second round trip keeps it, also when the window was not moved in between.
    Form1& third = h.restart();
    QCOMPARE(third.geometry(), chosen);
}

void TestWindowSize::anUnreadableStoredValueGivesTheFirstStartSize_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << "";
    QTest::newRow("not base64") << "*** not a geometry ***";
    QTest::newRow("base64 of something else") << "aGVsbG8gd29ybGQ=";
}

void TestWindowSize::anUnreadableStoredValueGivesTheFirstStartSize() {
    QFETCH(QString, stored);

    WindowHarness plain;
    const QSize firstStart = plain.start().size();

    WindowHarness h;
    h.preset(Form1::kGeometryKey, stored);
    QCOMPARE(h.start().size(), firstStart);
    QVERIFY(h.reports().isEmpty());
}

// The first window (larger than this screen) and one remembered from a larger screen
// open within the free area, every control in view.
void TestWindowSize::firstAndRememberedWindowsFitTheScreen() {
    WindowHarness h;
    Form1& first = h.start();
    const QRect free = first.screen()->availableGeometry();
    QVERIFY2(free.contains(first.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 frame %5,%6 %7x%8")
                            .arg(first.x())
                            .arg(first.y())
                            .arg(first.width())
                            .arg(first.height())
                            .arg(first.frameGeometry().x())
                            .arg(first.frameGeometry().y())
                            .arg(first.frameGeometry().width())
                            .arg(first.frameGeometry().height())));

    // As a larger screen left it: larger than this one, partly beyond its right edge.
    first.setGeometry(QRect(600, 100, 1500, 950));
    QCOMPARE(first.width(), 1500);
    Form1& second = h.restart();
    QVERIFY2(free.contains(second.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(second.x())
                                                                   .arg(second.y())
                                                                   .arg(second.width())
                                                                   .arg(second.height())));
    for (QWidget* control :
         {static_cast<QWidget*>(part<QPushButton>(second, "PushButton5")),
          static_cast<QWidget*>(part<FormatFrames>(second, "FormatFrames")->frame5()),
          static_cast<QWidget*>(part<QComboBox>(second, "Combo1"))}) {
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        QVERIFY2(free.contains(onScreen), qPrintable(control->objectName()));
    }
}

int main(int argc, char* argv[]) {
    // One offscreen screen as large as the free area of a 1024x768 screen under a 40-pixel
    // panel, so that the window's first size and a restored place meet a real limit.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024,
                    "height": 728, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());

    QApplication app(argc, argv);
    TestWindowSize test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowsize.moc"
