// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowFit.h"

#include <QTest>

using namespace clipvane;

// Where a window goes on a screen whose free area is smaller than it, or that it stands
// partly off.
class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void fitsTheFreeArea_data();
    void fitsTheFreeArea();
};

// Both window and fitted are geometries without the frame; the frame margins come on top and must
// fit the free area too.
void TestWindowFit::fitsTheFreeArea_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("fitted");

    const QSize minimum(900, 600);
    const QMargins none;
    const QMargins titleBar(4, 28, 4, 4);
    // 1024x768 under a 40-pixel panel at the bottom.
    const QRect small(0, 0, 1024, 728);
    // Only the width shrinks, from 1180 to 1024; the height of 720 already fits into 728.
    QTest::newRow("first size on 1024x768")
        << QRect(0, 0, 1180, 720) << none << small << minimum << QRect(0, 0, 1024, 720);
    // The frame takes its share: 1024 - 4 - 4 = 1016 wide and 728 - 28 - 4 = 696 high, starting at
    // (4, 28).
    QTest::newRow("first size on 1024x768 with a frame")
        << QRect(0, 0, 1180, 720) << titleBar << small << minimum << QRect(4, 28, 1016, 696);
    QTest::newRow("remembered from a large screen")
        << QRect(300, 200, 1600, 1000) << none << small << minimum << QRect(0, 0, 1024, 728);
    QTest::newRow("fits: left alone")
        << QRect(37, 40, 950, 650) << titleBar << small << minimum << QRect(37, 40, 950, 650);
    // Moved without a change of size: 1024 - 950 = 74 and 728 - 650 = 78.
    QTest::newRow("hanging off the right and bottom")
        << QRect(500, 400, 950, 650) << none << small << minimum << QRect(74, 78, 950, 650);
    QTest::newRow("above and left of the screen")
        << QRect(-300, -50, 950, 650) << titleBar << small << minimum << QRect(4, 28, 950, 650);
    // The free area need not start at 0: x moves from 1900 to its left edge at 1920, while y stays
    // at 10 because 10 + 720 is within 1024.
    QTest::newRow("second screen to the right")
        << QRect(1900, 10, 1180, 720) << none << QRect(1920, 0, 1280, 1024) << minimum
        << QRect(1920, 10, 1180, 720);
    QTest::newRow("panel on the left") << QRect(0, 0, 1180, 720) << none << QRect(48, 0, 976, 768)
                                       << minimum << QRect(48, 0, 976, 720);
    // Even the minimum does not fit: the top left corner stays in view.
    QTest::newRow("screen smaller than the minimum")
        << QRect(100, 100, 1180, 720) << none << QRect(0, 0, 800, 600) << minimum
        << QRect(0, 0, 900, 600);
}

void TestWindowFit::fitsTheFreeArea() {
    QFETCH(QRect, window);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    QFETCH(QRect, fitted);

    // The function gets plain values and asks no screen, which is why the guiless main below is
    // enough.
    QCOMPARE(FitWindowToArea(window, frame, available, minimum), fitted);
}

QTEST_GUILESS_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
