// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/FileOutcome.h"

#include <QCursor>
#include <QStringList>
#include <QTreeWidget>

#include <optional>

namespace clipvane {

class PointerFeedback;

// The job list: one row per source file, in the order the run converts them. Rows can be
// removed (double-click, Delete) and cleared except while the window is busy, and moved by
// pressing on a row and dragging it, which exchanges its text with the row under the
// pointer. Dropped local files are handed on through filesDropped. Rows are indexed from 0.
// A path too long for the column is elided in the middle, so its file name stays in view;
// the row's tooltip holds the whole path.
class JobListArea : public QTreeWidget {
    Q_OBJECT
public:
    static const QString kColumnTitle;
    static const QString kHint;
    // The screen rows above and from which a move that exchanged rows scrolls ahead.
    static constexpr int kScrollUpBelowY = 305;
    static constexpr int kScrollDownFromY = 365;

    explicit JobListArea(PointerFeedback& pointer, QWidget* parent = nullptr);

    void append(const QString& text);
    int rowCount() const;
    QString rowText(int row) const;
    QStringList rows() const;

    // The mark a run leaves on a row it passed: an icon for how the file ended and a
    // tooltip with the source path and the outcome. The row's text stays the source path;
    // a mark moves with the text when rows are moved.
    void markRow(int row, const FileOutcome& outcome);
    std::optional<FileOutcome::Kind> rowMark(int row) const;
    void clearRowMarks();

    // Creates the one column and sets its width (7000 twips, about 467 pixels).
    void addVideoColumn();
    void setVideoColumnWidth();

    // The pointer shown while a row is dragged; the arrow when none is set.
    void setDragPointer(const std::optional<QCursor>& cursor);

    // Removes the selected row unless the window is busy or no row is selected.
    void removeSelectedRow();
    // Removes every row unless the window is busy.
    void clearRows();

    bool rowMoveActive() const { return m_rowMoveActive; }
    // The row being moved, or -1 before the first row click and after a removal.
    int movingRow() const { return m_movingRow; }

signals:
    // Local files dropped on the list, in the order of the drag data.
    void filesDropped(const QStringList& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void moveStep(const QPoint& position, qreal screenY);
    static void setRowText(QTreeWidgetItem* item, const QString& text);

    PointerFeedback& m_pointer;
    std::optional<QCursor> m_dragPointer;
    bool m_rowMoveActive = false;
    int m_movingRow = -1;
};

// The local files a drag offers, in order; empty when it offers none.
QStringList LocalFilesOf(const QMimeData* data);

} // namespace clipvane
