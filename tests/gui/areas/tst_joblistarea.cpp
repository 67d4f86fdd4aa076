// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/PointerFeedback.h"
#include "gui/WindowHarness.h"
#include "gui/areas/JobListArea.h"
#include "support/WindowPart.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

// Sends a mouse event to the list's viewport at the centre of a row (or at a point), with
// the screen row given separately, as the scroll-ahead reads the screen position.
void mouse(JobListArea& list, QEvent::Type type, QPoint at, int screenY = 335,
           Qt::MouseButton button = Qt::LeftButton) {
    // A release reports no held button and a move reports no changed one, as Qt does. A move sent
    // from here carries the button as held, whether or not a press went before it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    // The local point decides which row is hit, while the global y is replaced by screenY, so row
    // and screen position can be varied apart. The default 335 lies between 305 and 364, where
    // scrollAhead_data() expects no scrolling, so the other tests move rows without the view
    // shifting under them.
    QMouseEvent event(type, at, QPointF(list.viewport()->mapToGlobal(at).x(), screenY),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
}

// The point is in viewport coordinates, as mouse() and itemAt() take it. It is worked out afresh
// at each call, so it still fits after the view has scrolled.
QPoint centreOf(JobListArea& list, int row) {
    return list.visualItemRect(list.topLevelItem(row)).center();
}

// The whole row must lie inside the viewport: a row cut off at an edge counts as not visible, and
// so does one scrolled away.
bool rowVisible(JobListArea& list, int row) {
    return list.viewport()->rect().contains(list.visualItemRect(list.topLevelItem(row)));
}

// Gives distinct one-letter paths in order: letters(3) is /videos/a.avi, /videos/b.avi and
// /videos/c.avi. Counts above 26 would run past the letter z.
QStringList letters(int count) {
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("/videos/%1.avi").arg(QChar(u'a' + i)));
    return rows;
}

} // namespace

// The job list on the real window: removal and clearing (refused while busy), the row
// move by exchange with its scroll-ahead, and which drags it takes.
class TestJobListArea : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each data row, not just around each test function,
    // so no row sees the list or the pointer left by the one before.
    void init();
    void cleanup();
    // Qt Test finds a table by its name: the slot with the suffix _data fills the rows that the
    // slot without it then fetches one at a time.
    void removal_data();
    void removal();
    void clearListRefusedWhileBusy();
    void rowMoveExchanges_data();
    void rowMoveExchanges();
    void removalForgetsTheMovingRow();
    void marksMoveWithTheirRows();
    void scrollAhead_data();
    void scrollAhead();
    void dragPointerAndHint();
    void tooltipOfARowHoldsItsWholePath_data();
    void tooltipOfARowHoldsItsWholePath();
    void headerRunsOnPastTheColumn();
    void dropAcceptance_data();
    void dropAcceptance();

private:
    JobListArea& fill(const QStringList& rows);

    // Owns the window under test, so the references handed out by fill() are good only until
    // cleanup().
    std::unique_ptr<WindowHarness> m_h;
};

// The window is not started here but by the first fill(), which leaves a test room to put files in
// the program folder beforehand.
void TestJobListArea::init() {
    m_h = std::make_unique<WindowHarness>();
}

// Runs after a failed check too, so the window is gone before the next data row builds its own.
void TestJobListArea::cleanup() {
    m_h.reset();
}

// Starts the window at the first call only; a further call in the same test would append to the
// rows already there. With no rows given it just yields the started, empty list.
JobListArea& TestJobListArea::fill(const QStringList& rows) {
    if (!m_h->window) {
        m_h->start();
        // The list's own behaviour is under test: the window gets the size it has on a
        // large screen, not the one it takes to fit the small offscreen screen.
        m_h->window->resize(1180, 720);
        // The resize has to reach the child widgets before a test asks for row rectangles, or the
        // points it clicks would belong to the old layout.
        QCoreApplication::processEvents();
    }
    JobListArea& list = *part<JobListArea>(m_h->window, "ListView1");
    for (const QString& row : rows)
        list.append(row);
    return list;
}

void TestJobListArea::removal_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<QString>("how");  // "double-click" or a key name
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("expected");

    // Where nothing may be removed, the expected list is the full abc, so a refusal and an ignored
    // key are checked in the same way.
    const QStringList abc = letters(3);
    QTest::newRow("double-click") << abc << 1 << "double-click" << false
                                  << QStringList{abc[0], abc[2]};
    QTest::newRow("delete key") << abc << 0 << "Delete" << false << QStringList{abc[1], abc[2]};
    QTest::newRow("last row") << abc << 2 << "Delete" << false << QStringList{abc[0], abc[1]};
    QTest::newRow("backspace does nothing") << abc << 1 << "Backspace" << false << abc;
    QTest::newRow("space does nothing") << abc << 1 << "Space" << false << abc;
    QTest::newRow("letter does nothing") << abc << 1 << "X" << false << abc;
    QTest::newRow("no selection") << abc << -1 << "Delete" << false << abc;
    QTest::newRow("empty list") << QStringList() << -1 << "Delete" << false << QStringList();
    QTest::newRow("empty list double-click")
        << QStringList() << -1 << "double-click" << false << QStringList();
    QTest::newRow("busy delete") << abc << 1 << "Delete" << true << abc;
    QTest::newRow("busy double-click") << abc << 1 << "double-click" << true << abc;
    // Two rows hold the same path: deleting the selected one must leave its twin, so a, a, b
    // becomes a, b and not just b.
    const QStringList twice{abc[0], abc[0], abc[1]};
    QTest::newRow("one of two equal rows")
        << twice << 1 << "Delete" << false << QStringList{abc[0], abc[1]};
}

void TestJobListArea::removal() {
    QFETCH(QStringList, rows);
    QFETCH(int, selected);
    QFETCH(QString, how);
    QFETCH(bool, busy);
    QFETCH(QStringList, expected);

    JobListArea& list = fill(rows);
    // Leaves the table's row as the sole selected one, and none at all for -1.
    list.clearSelection();
    if (selected >= 0)
        list.topLevelItem(selected)->setSelected(true);
    // Busy is put on through the window's wait pointer alone; no run has to be started for it.
    if (busy)
        m_h->window->setCursor(Qt::WaitCursor);
    list.setFocus();
    if (how == QLatin1String("double-click")) {
        // With no row to aim at, the double-click lands at a fixed point near the top left, which
        // is blank viewport in the empty list.
        const QPoint at = selected >= 0 ? centreOf(list, selected) : QPoint(20, 20);
        // A double-click's own first press selects the row under it, as a user's does.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    } else {
        // The table's key names are parsed by Qt, so "Delete" gives Qt::Key_Delete and "X" gives
        // Qt::Key_X. The first combination of the sequence holds the key.
        const QKeySequence key = QKeySequence::fromString(how);
        QTest::keyClick(&list, Qt::Key(key[0].key()));
    }
    QCOMPARE(list.rows(), expected);
    // Removal, refusal and an ignored key must all pass without a report to the user.
    QVERIFY(m_h->reports().isEmpty());
}

// Clicks one button in three states: busy keeps all 4 rows, idle takes them to 0, and a further
// click finds nothing to clear.
void TestJobListArea::clearListRefusedWhileBusy() {
    JobListArea& list = fill(letters(4));
    auto* clear = m_h->find<QPushButton>("PushButton3");
    m_h->window->setCursor(Qt::WaitCursor);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(list.rowCount(), 4);
    // Putting the arrow back is enough to lift the refusal; nothing else changes between the two
    // clicks.
    m_h->window->setCursor(Qt::ArrowCursor);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(list.rowCount(), 0);
    QTest::mouseClick(clear, Qt::LeftButton); // an empty list stays empty, quietly
    QCOMPARE(list.rowCount(), 0);
    QVERIFY(m_h->reports().isEmpty());
}

void TestJobListArea::rowMoveExchanges_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("pressed"); // -1: below the last row
    QTest::addColumn<QList<int>>("movesOver");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("movingRow");

    const QStringList r = letters(5);
    // Each move exchanges the moving row with the one under the pointer: a b c d e becomes b a c d
    // e, then b c a d e, then b c d a e. Step by step this looks like a shift of the rows between.
    QTest::newRow("down three rows in three moves")
        << r << 0 << QList<int>{1, 2, 3} << false << QStringList{r[1], r[2], r[3], r[0], r[4]} << 3;
    // A pointer that skips rows shows that it is an exchange and not an insertion: a and d trade
    // places, giving d b c a e, while b and c stay.
    QTest::newRow("one jump exchanges two rows only")
        << r << 0 << QList<int>{3} << false << QStringList{r[3], r[1], r[2], r[0], r[4]} << 3;
    // Row c starts at 2 and goes to 1, to 0 and back to 1: a c b d e, c a b d e, a c b d e.
    QTest::newRow("up and back") << r << 2 << QList<int>{1, 0, 1} << false
                                 << QStringList{r[0], r[2], r[1], r[3], r[4]} << 1;
    // Unlike removal and clearing, a row move goes through under the wait pointer.
    QTest::newRow("still allowed while busy")
        << r << 4 << QList<int>{3} << true << QStringList{r[0], r[1], r[2], r[4], r[3]} << 3;
    const QStringList dup{r[0], r[1], r[0], r[2]};
    QTest::newRow("equal texts never exchanged") << dup << 0 << QList<int>{2} << false << dup << 0;
    // Over row 2, which also holds a, nothing happens and the moving row stays 0. Over row 3 the
    // exchange is therefore between 0 and 3: a b a c becomes c b a a.
    QTest::newRow("equal text passed over, then a different one")
        << dup << 0 << QList<int>{2, 3} << false << QStringList{r[2], r[1], r[0], r[0]} << 3;
}

void TestJobListArea::rowMoveExchanges() {
    QFETCH(QStringList, rows);
    QFETCH(int, pressed);
    QFETCH(QList<int>, movesOver);
    QFETCH(bool, busy);
    QFETCH(QStringList, expected);
    QFETCH(int, movingRow);

    JobListArea& list = fill(rows);
    if (busy)
        m_h->window->setCursor(Qt::WaitCursor);
    mouse(list, QEvent::MouseButtonPress, centreOf(list, pressed));
    // The move is active from the press on, before the pointer has travelled at all.
    QVERIFY(list.rowMoveActive());
    QCOMPARE(list.movingRow(), pressed);
    // The rows' centres are read as the moves go along; an exchange swaps texts between places, so
    // a row number keeps naming the same spot.
    for (int row : movesOver)
        mouse(list, QEvent::MouseMove, centreOf(list, row));
    mouse(list, QEvent::MouseButtonRelease, centreOf(list, movesOver.last()));
    QVERIFY(!list.rowMoveActive());
    QCOMPARE(list.rows(), expected);
    // The moving row outlasts the release, and the current item has followed it to its last place.
    QCOMPARE(list.movingRow(), movingRow);
    QCOMPARE(list.indexOfTopLevelItem(list.currentItem()), movingRow);
    // The drag must leave the window's own pointer as it was, or a busy window would seem idle
    // afterwards.
    QCOMPARE(m_h->window->cursor().shape(), busy ? Qt::WaitCursor : Qt::ArrowCursor);

    // A move without the button pressed exchanges nothing.
    const QStringList before = list.rows();
    mouse(list, QEvent::MouseMove, centreOf(list, 0));
    QCOMPARE(list.rows(), before);
}

// Follows the remembered row through a click, a drag that starts on blank space and a removal,
// after which there is nothing left to move.
void TestJobListArea::removalForgetsTheMovingRow() {
    const QStringList r = letters(4);
    JobListArea& list = fill(r);
    mouse(list, QEvent::MouseButtonPress, centreOf(list, 1));
    mouse(list, QEvent::MouseButtonRelease, centreOf(list, 1));
    QCOMPARE(list.movingRow(), 1);

    // A press in the empty area below the rows keeps the last clicked row.
    const QPoint below(20, list.viewport()->height() - 4);
    // Makes sure the point really is blank: with a row there, the press would pick that row and
    // the checks below would prove nothing.
    QVERIFY(list.itemAt(below) == nullptr);
    mouse(list, QEvent::MouseButtonPress, below);
    QCOMPARE(list.movingRow(), 1);
    // The drag began on no row, so the remembered row 1 is the one that moves: a b c d becomes a d
    // c b.
    mouse(list, QEvent::MouseMove, centreOf(list, 3));
    mouse(list, QEvent::MouseButtonRelease, centreOf(list, 3));
    QCOMPARE(list.rows(), (QStringList{r[0], r[3], r[2], r[1]}));

    list.setFocus();
    // Deletes b, which the drag left at row 3, so the remembered number would now point past the
    // end of the list; it is reset to -1.
    QTest::keyClick(&list, Qt::Key_Delete);
    QCOMPARE(list.rows(), (QStringList{r[0], r[3], r[2]}));
    QCOMPARE(list.movingRow(), -1);
    // With no moving row, a drag from the empty area moves nothing.
    mouse(list, QEvent::MouseButtonPress, below);
    mouse(list, QEvent::MouseMove, centreOf(list, 0));
    mouse(list, QEvent::MouseButtonRelease, centreOf(list, 0));
    QCOMPARE(list.rows(), (QStringList{r[0], r[3], r[2]}));
}

// A run's mark describes a file: when a move exchanges two rows' texts, their marks go
// along; the rows' texts stay the paths.
void TestJobListArea::marksMoveWithTheirRows() {
    const QStringList r = letters(3);
    JobListArea& list = fill(r);
    // Row 0 (a) is failed, row 1 (b) converted and row 2 (c) unmarked. Exchanging rows 0 and 2
    // must carry the failure down to row 2 and leave row 0 bare, while b is untouched.
    list.markRow(0, {FileOutcome::Kind::Failed, QStringLiteral("Unknown encoder 'nothing'")});
    list.markRow(1, {FileOutcome::Kind::Converted, QStringLiteral("/out/b.avi")});
    mouse(list, QEvent::MouseButtonPress, centreOf(list, 0));
    mouse(list, QEvent::MouseMove, centreOf(list, 2));
    mouse(list, QEvent::MouseButtonRelease, centreOf(list, 2));
    QCOMPARE(list.rows(), (QStringList{r[2], r[1], r[0]}));
    QCOMPARE(list.rowMark(0), std::nullopt);
    // The icon and the tooltip are checked beside the stored mark, since all three have to change
    // places together.
    QVERIFY(list.topLevelItem(0)->icon(0).isNull());
    QCOMPARE(list.topLevelItem(0)->toolTip(0), r[2]); // an unmarked row's tooltip: its path
    QCOMPARE(list.rowMark(1), std::optional(FileOutcome::Kind::Converted));
    QCOMPARE(list.rowMark(2), std::optional(FileOutcome::Kind::Failed));
    QVERIFY(!list.topLevelItem(2)->icon(0).isNull());
    QCOMPARE(list.topLevelItem(2)->toolTip(0), r[0] + "\nNot converted: Unknown encoder 'nothing'");

    // Clearing takes off icon, mark and the added tooltip line, yet keeps the rows and their
    // exchanged order.
    list.clearRowMarks();
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(list.rowMark(row), std::nullopt);
        QVERIFY(list.topLevelItem(row)->icon(0).isNull());
        QCOMPARE(list.topLevelItem(row)->toolTip(0), list.rowText(row));
    }
    QCOMPARE(list.rows(), (QStringList{r[2], r[1], r[0]}));
}

void TestJobListArea::scrollAhead_data() {
    QTest::addColumn<QString>("edge"); // where row p stands: "top" or "bottom"
    QTest::addColumn<int>("screenY");
    QTest::addColumn<bool>("exchanges");
    QTest::addColumn<bool>("revealed"); // the row beyond p came into view

    // The pairs 304/305 and 364/365 pin the limits: a screen y below 305 scrolls up, one above 364
    // scrolls down, and 305 to 364 leaves the view alone. The exchange itself takes place at any
    // of these heights.
    QTest::newRow("up at 304") << "top" << 304 << true << true;
    QTest::newRow("up at 0") << "top" << 0 << true << true;
    QTest::newRow("up at 305") << "top" << 305 << true << false;
    QTest::newRow("up at 364") << "top" << 364 << true << false;
    QTest::newRow("down at 365") << "bottom" << 365 << true << true;
    QTest::newRow("down at 900") << "bottom" << 900 << true << true;
    QTest::newRow("down at 364") << "bottom" << 364 << true << false;
    QTest::newRow("down at 305") << "bottom" << 305 << true << false;
    // Here the screen position alone would call for scrolling, but without an exchange the view
    // has to stay put.
    QTest::newRow("no exchange, no scroll up") << "top" << 100 << false << false;
    QTest::newRow("no exchange, no scroll down") << "bottom" << 600 << false << false;
}

void TestJobListArea::scrollAhead() {
    QFETCH(QString, edge);
    QFETCH(int, screenY);
    QFETCH(bool, exchanges);
    QFETCH(bool, revealed);

    // With 200 rows, row 100 can stand at either edge of the view and still have rows hidden
    // beyond it.
    QStringList rows;
    for (int i = 0; i < 200; ++i)
        rows.append(QStringLiteral("/videos/clip%1.avi").arg(i));
    JobListArea& list = fill(rows);
    const int p = 100;
    const bool top = edge == QLatin1String("top");
    list.scrollToItem(list.topLevelItem(p),
                      top ? QAbstractItemView::PositionAtTop : QAbstractItemView::PositionAtBottom);
    QCoreApplication::processEvents(); // the view lays out and scrolls when it gets to it
    // At the top edge the drag goes up from row 101 to 100 and row 99 is the hidden one; at the
    // bottom edge it goes down from 99 to 100 and 101 is hidden.
    const int beyond = top ? p - 1 : p + 1;
    const int pressed = top ? p + 1 : p - 1;
    // Were the row beyond already in view, a reveal could not be told from no scrolling.
    QVERIFY(!rowVisible(list, beyond));
    // Gives both rows the same text, as equal texts are never exchanged.
    if (!exchanges)
        list.topLevelItem(pressed)->setText(0, list.topLevelItem(p)->text(0));

    mouse(list, QEvent::MouseButtonPress, centreOf(list, pressed), screenY);
    mouse(list, QEvent::MouseMove, centreOf(list, p), screenY);
    mouse(list, QEvent::MouseButtonRelease, centreOf(list, p), screenY);
    // A scroll may still be pending after the release, so the view gets its turn before the row's
    // place is read.
    QCoreApplication::processEvents();
    // With an exchange the moving row has arrived at 100; without one it is still the pressed row.
    QCOMPARE(list.movingRow(), exchanges ? p : pressed);
    QCOMPARE(rowVisible(list, beyond), revealed);
}

void TestJobListArea::dragPointerAndHint() {
    // A small icon file beside the program becomes the pointer while a row is dragged.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
    // The icon has to be in place before fill() starts the window.
    QVERIFY(image.save(m_h->programFolder() + QStringLiteral("/drag.ico"), "ICO"));
    JobListArea& list = fill(letters(3));
    QCOMPARE(list.toolTip(), QStringLiteral("Drag and drop files here. Double-click item to "
                                            "remove it. Move | line to right and out of window "
                                            "to reveal full names."));
    mouse(list, QEvent::MouseButtonPress, centreOf(list, 0));
    QCOMPARE(list.viewport()->cursor().shape(), Qt::BitmapCursor);
    mouse(list, QEvent::MouseButtonRelease, centreOf(list, 0));
    // The release must take the viewport's own pointer away, not merely set an arrow: with the
    // attribute cleared, the viewport shows its parent's pointer again, such as the wait pointer
    // of a busy window.
    QVERIFY(!list.viewport()->testAttribute(Qt::WA_SetCursor));

    // A second window without the icon file: the press keeps the plain arrow. It is started
    // directly, as fill() works on the fixture's own harness.
    WindowHarness without;
    without.start();
    JobListArea& plain = *part<JobListArea>(without.window, "ListView1");
    plain.append(QStringLiteral("/videos/a.avi"));
    mouse(plain, QEvent::MouseButtonPress, centreOf(plain, 0));
    QCOMPARE(plain.viewport()->cursor().shape(), Qt::ArrowCursor);
    mouse(plain, QEvent::MouseButtonRelease, centreOf(plain, 0));
}

namespace {

// The text a tooltip shows: rows' tooltips are handed over as plain text made markup, so
// that a name holding "<i>" shows as it is.
QString ShownText(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

void TestJobListArea::tooltipOfARowHoldsItsWholePath_data() {
    QTest::addColumn<int>("hoverRow"); // -1: the blank area below the rows
    QTest::addColumn<bool>("afterMove");
    QTest::addColumn<int>("expectedRow"); // the row whose original text is expected; -1: hint

    QTest::newRow("long path") << 0 << false << 0;
    QTest::newRow("short path") << 1 << false << 1;
    QTest::newRow("blank area shows the hint") << -1 << false << -1;
    // Dragging row 0 onto row 1 exchanges the texts; each tooltip goes with its text.
    QTest::newRow("moved down") << 1 << true << 0;
    QTest::newRow("moved up") << 0 << true << 1;
    // A name is anybody's: one that looks like markup shows as the text it is.
    QTest::newRow("markup in a name") << 2 << false << 2;
}

void TestJobListArea::tooltipOfARowHoldsItsWholePath() {
    QFETCH(int, hoverRow);
    QFETCH(bool, afterMove);
    QFETCH(int, expectedRow);

    const QStringList paths = {
        QStringLiteral("/home/someone/Videos/Holidays/2025/Summer on the coast with the whole "
                       "family/raw camera files/day three/evening at the harbour - long take.mp4"),
        QStringLiteral("/home/someone/Videos/short.avi"),
        QStringLiteral("/home/someone/Videos/<i>Home</i> <b>movie</b>.mkv")};
    JobListArea& list = fill(paths);
    // The long path does not fit its column: the row shows a part of it.
    QVERIFY(list.fontMetrics().horizontalAdvance(paths[0]) > list.columnWidth(0));
    if (afterMove) {
        mouse(list, QEvent::MouseButtonPress, centreOf(list, 0));
        mouse(list, QEvent::MouseMove, centreOf(list, 1));
        mouse(list, QEvent::MouseButtonRelease, centreOf(list, 1));
        QCOMPARE(list.rows(), (QStringList{paths[1], paths[0], paths[2]}));
    }

    const QPoint at =
        hoverRow >= 0 ? centreOf(list, hoverRow) : QPoint(10, list.viewport()->height() - 10);
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(ShownText(QToolTip::text()),
             expectedRow >= 0 ? paths[expectedRow] : JobListArea::kHint);
    QToolTip::hideText();
}

void TestJobListArea::headerRunsOnPastTheColumn() {
    // The blank header area right of the column has the header's own face up to the
    // list's edge, while the column keeps its width.
    JobListArea& list = fill(letters(1));
    // A size other than the one fill() sets, so the column has to hold its 467 through a change of
    // the window's width.
    m_h->window->resize(1000, 600);
    QCoreApplication::processEvents();
    QHeaderView* header = list.header();
    QCOMPARE(list.columnWidth(0), 467);
    // Leaves more than 40 pixels of blank header, so the sample 12 pixels from its right edge
    // falls clear of the column and its divider.
    QVERIFY(header->viewport()->width() > 467 + 40);

    const QImage face = header->viewport()->grab().toImage();
    const int inColumn = 467 - 12;         // right of the title, left of the divider
    const int inBlank = face.width() - 12; // near the list's edge
    // Compares the two samples at each height from 1 down, so a shaded face has to match
    // throughout and not just in one spot. Colour names make a mismatch readable in the test's
    // output.
    for (int y = 1; y < face.height(); ++y)
        QCOMPARE(face.pixelColor(inBlank, y).name(), face.pixelColor(inColumn, y).name());
    // The column's divider, which the user drags to widen it, still shows.
    const int middle = face.height() / 2;
    bool divider = false;
    // Looks at x from 464 to 468, around the column's end at 467; one pixel that differs from the
    // column's face is enough.
    for (int x = 467 - 3; x <= 467 + 1; ++x)
        divider = divider || face.pixelColor(x, middle) != face.pixelColor(inColumn, middle);
    QVERIFY(divider);
}

void TestJobListArea::dropAcceptance_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("dropped");

    QTest::newRow("local files in order")
        << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/v/b.avi")),
                       QUrl::fromLocalFile(QStringLiteral("/v/a.avi"))}
        << QString() << QStringList{QStringLiteral("/v/b.avi"), QStringLiteral("/v/a.avi")};
    // A folder is handed on as its own path, not opened up into the files inside it.
    QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/v/clips"))}
                              << QString() << QStringList{QStringLiteral("/v/clips")};
    QTest::newRow("web address only")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.avi"))} << QString()
        << QStringList();
    // One local file is enough for the drag to be taken; the web address is left out of the list
    // handed on.
    QTest::newRow("local among web")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.avi")),
                       QUrl::fromLocalFile(QStringLiteral("/v/c.avi"))}
        << QString() << QStringList{QStringLiteral("/v/c.avi")};
    // The text looks like a path, but without URLs it is no file drag and is refused.
    QTest::newRow("text snippet") << QList<QUrl>() << QStringLiteral("/v/a.avi") << QStringList();
}

void TestJobListArea::dropAcceptance() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QStringList, dropped);

    JobListArea& list = fill({});
    QSignalSpy spy(&list, &JobListArea::filesDropped);
    QMimeData data;
    // Sets a format only when the row has a value for it, so the text case carries no URL list at
    // all, not an empty one.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    const QPoint at(30, 30);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QCOMPARE(enter.isAccepted(), !dropped.isEmpty());
    // Qt asks again with each move over the widget, so acceptance at the entry alone would not let
    // the files be dropped.
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    QCOMPARE(move.isAccepted(), !dropped.isEmpty());
    // A refused drag ends here, as no drop would follow it.
    if (dropped.isEmpty())
        return;
    QCOMPARE(enter.dropAction(), Qt::CopyAction); // the proposed action stays
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    // One drop gives one signal with all its paths, in the order they were dragged: b.avi stays
    // ahead of a.avi.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), dropped);
    QCOMPARE(list.rowCount(), 0); // adding the files is left to the intake
}

QTEST_MAIN(TestJobListArea)
#include "tst_joblistarea.moc"
