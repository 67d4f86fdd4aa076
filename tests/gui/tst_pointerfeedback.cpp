// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/PointerFeedback.h"
#include "gui/WindowHarness.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "support/WindowPart.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtEndian>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

// A cursor file: an icon file whose type word says "cursor" and whose first entry holds
// the hot spot where an icon keeps planes and bit count.
void writeCursorFile(const QString& path, int hotX, int hotY) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path, "ICO"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint16>(2, data + 2);
    qToLittleEndian<quint16>(hotX, data + 10);
    qToLittleEndian<quint16>(hotY, data + 12);
    file.seek(0);
    file.write(bytes);
}

// Moves the pointer over a point of a control, as the window system would report it.
void hover(QWidget* control, QPoint at = QPoint(2, 2)) {
    QMouseEvent move(QEvent::MouseMove, at, control->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(control, &move);
}

Qt::CursorShape shapeOf(const WindowHarness& h) {
    return h.window->cursor().shape();
}

} // namespace

// The hover rule: buttons ask for the hand pointer, the background, frames and a few
// controls for the arrow, other controls leave the pointer alone, and the busy pointer
// is never replaced.
class TestPointerFeedback : public QObject {
    Q_OBJECT
private slots:
    void cursorFileKeepsItsHotSpot();
    void hoverTable_data();
    void hoverTable();
    void busyPointerIsNeverReplaced();
    void withoutCursorFileButtonsShowTheArrow();
};

void TestPointerFeedback::cursorFileKeepsItsHotSpot() {
    QTemporaryDir dir;
    const QString cursorPath = dir.filePath(QStringLiteral("HAND-M.CUR"));
    writeCursorFile(cursorPath, 9, 3);
    const auto cursor = LoadPointerFile(cursorPath);
    QVERIFY(cursor.has_value());
    QCOMPARE(cursor->hotSpot(), QPoint(9, 3));
    QVERIFY(!LoadPointerFile(dir.filePath(QStringLiteral("missing.cur"))).has_value());
    QFile junk(dir.filePath(QStringLiteral("junk.cur")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QVERIFY(!LoadPointerFile(junk.fileName()).has_value());
}

void TestPointerFeedback::hoverTable_data() {
    QTest::addColumn<QStringList>("path"); // controls passed over, in order
    QTest::addColumn<int>("shape");        // the window's pointer afterwards

    const int hand = Qt::BitmapCursor;
    const int arrow = Qt::ArrowCursor;
    QTest::newRow("button") << QStringList{"PushButton5"} << hand;
    QTest::newRow("browse button") << QStringList{"PushButton2"} << hand;
    QTest::newRow("button then frame") << QStringList{"PushButton1", "Frame4"} << arrow;
    QTest::newRow("button then background") << QStringList{"PushButton3", "Form1Client"} << arrow;
    QTest::newRow("button then combo box") << QStringList{"PushButton4", "Combo2"} << hand;
    QTest::newRow("button then unlisted label") << QStringList{"PushButton6", "Label5"} << hand;
    QTest::newRow("button then listed label") << QStringList{"PushButton6", "Label3"} << arrow;
    QTest::newRow("button then folder box") << QStringList{"PushButton2", "Text2"} << arrow;
    QTest::newRow("button then mono") << QStringList{"PushButton2", "Option1"} << arrow;
    QTest::newRow("button then save option") << QStringList{"PushButton2", "Option3"} << hand;
    QTest::newRow("button then job list") << QStringList{"PushButton1", "ListView1"} << arrow;
}

void TestPointerFeedback::hoverTable() {
    QFETCH(QStringList, path);
    QFETCH(int, shape);

    WindowHarness h;
    writeCursorFile(h.programFolder() + QStringLiteral("/HAND-M.CUR"), 4, 1);
    h.start();
    QVERIFY(h.window->pointer().hasCustomPointer());
    for (const QString& name : path) {
        QWidget* control = h.find<QWidget>(name.toLatin1().constData());
        QVERIFY2(control, qPrintable(name));
        if (auto* list = qobject_cast<JobListArea*>(control))
            control = list->viewport();
        hover(control);
    }
    QCOMPARE(int(shapeOf(h)), shape);
}

void TestPointerFeedback::busyPointerIsNeverReplaced() {
    WindowHarness h;
    writeCursorFile(h.programFolder() + QStringLiteral("/HAND-M.CUR"), 4, 1);
    h.start();
    h.window->setCursor(Qt::WaitCursor);
    for (const char* name : {"PushButton5", "Frame1", "Form1Client", "Label2", "Text2",
                             "PushButton2", "Frame6", "Option2"}) {
        hover(h.find<QWidget>(name));
        QCOMPARE(shapeOf(h), Qt::WaitCursor);
    }
    hover(part<JobListArea>(h.window, "ListView1")->viewport());
    QCOMPARE(shapeOf(h), Qt::WaitCursor);
    // Once the run puts the arrow back, hovering works again.
    h.window->setCursor(Qt::ArrowCursor);
    hover(h.find<QWidget>("PushButton5"));
    QCOMPARE(shapeOf(h), Qt::BitmapCursor);
}

void TestPointerFeedback::withoutCursorFileButtonsShowTheArrow() {
    WindowHarness h;
    h.start();
    QVERIFY(!h.window->pointer().hasCustomPointer());
    hover(h.find<QWidget>("PushButton5"));
    QCOMPARE(shapeOf(h), Qt::ArrowCursor);
    QVERIFY(h.reports().isEmpty());

    // An unreadable cursor file is told at its step; the buttons then show the arrow.
    WindowHarness broken;
    QFile junk(broken.programFolder() + QStringLiteral("/HAND-M.CUR"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a cursor");
    junk.close();
    broken.start();
    QCOMPARE(broken.reports().size(), 1);
    QVERIFY(broken.reports()[0].text.contains(QStringLiteral("Form_Load at line 106")));
    hover(broken.find<QWidget>("PushButton1"));
    QCOMPARE(shapeOf(broken), Qt::ArrowCursor);
}

QTEST_MAIN(TestPointerFeedback)
#include "tst_pointerfeedback.moc"
