// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/FileOutcome.h"
#include "engine/MediaFacts.h"

#include <QCursor>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTreeWidget>

#include <optional>

namespace clipvane {

class PointerFeedback;

// The job list: one row per source file, in the order the run converts them. Rows can be
// removed (double-click, Delete) and cleared except while the window is busy, and moved by
// pressing on a row and dragging it, which exchanges its text with the row under the
// pointer. Dropped local files are handed on through filesDropped. Rows are indexed from 0.
// A path too long for the column is elided in the middle, so its file name stays in view;
// the row's tooltip holds the whole path, its outcome and what the file holds (length,
// picture, sound, size), read off the window's thread as the row comes into the list.
class JobListArea : public QTreeWidget {
    Q_OBJECT
public:
    // What the list has read of a row's file.
    struct SourceRead {
        std::optional<MediaFacts> facts; // none when the file is no media file
        qint64 bytes = -1;               // its size on disk; -1 when there is no file
        QString summary;                 // for the row's tooltip
    };

    static const QString kColumnTitle;
    static const QString kHint;
    // The screen rows above and from which a move that exchanged rows scrolls ahead.
    static constexpr int kScrollUpBelowY = 305;
    static constexpr int kScrollDownFromY = 365;

    explicit JobListArea(PointerFeedback& pointer, QWidget* parent = nullptr);
    ~JobListArea() override;

    // base is the folder the file was added from (a whole folder's tree), empty for a file
    // added on its own; it travels with the row's text when rows are moved.
    void append(const QString& text, const QString& base = QString());
    int rowCount() const;
    QString rowText(int row) const;
    QString rowBase(int row) const;
    QStringList rows() const;

    // The mark a run leaves on a row it passed: an icon for how the file ended and a
    // tooltip with the source path and the outcome. The row's text stays the source path;
    // a mark moves with the text when rows are moved.
    void markRow(int row, const FileOutcome& outcome);
    std::optional<FileOutcome::Kind> rowMark(int row) const;
    std::optional<FileOutcome> rowOutcome(int row) const;
    void clearRowMark(int row);
    void clearRowMarks();

    // Rows waiting to be converted again by the next run of queued rows only; the flag
    // travels with the row's text, as its mark does.
    void setRowQueued(int row, bool queued);
    bool rowQueued(int row) const;

    // The selected row, or -1.
    int selectedRow() const;

    // The whole tooltip of a row as it is shown now: its own tooltip and, once read, what
    // its file holds. Asking starts the reading when it has not been started.
    QString rowToolTip(int row);
    // What has been read of each row's file, in row order; null for a file still being
    // read. Valid until the list or its reads change.
    QList<const SourceRead*> sourceReads() const;
    // Removes the given rows unless the window is busy.
    void removeRows(QList<int> rows);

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
    // The context menu is asked for (right button or the Menu key) at a place on the
    // screen, on the given row (-1: on no row).
    void rowMenuRequested(const QPoint& globalPosition, int row);
    // Rows came or went, or a row's file has been read: sourceReads() tells something new.
    void sourcesChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void moveStep(const QPoint& position, qreal screenY);
    static void setRowText(QTreeWidgetItem* item, const QString& text);

    void describe(const QString& path);
    void describeRows(int first, int last);

    PointerFeedback& m_pointer;
    // The style's icon for each kind of mark, looked up once: the lookup searches the icon
    // theme every time, and a run marks a row for every file.
    QHash<int, QIcon> m_markIcons;
    // What each file holds, by path, once read; the files being read.
    QHash<QString, SourceRead> m_sourceFacts;
    QSet<QString> m_reading;
    // One file at a time, whatever the pointer passes over.
    QThreadPool m_readers;
    std::optional<QCursor> m_dragPointer;
    bool m_rowMoveActive = false;
    int m_movingRow = -1;
};

// The local files a drag offers, in order; empty when it offers none.
QStringList LocalFilesOf(const QMimeData* data);

} // namespace clipvane
