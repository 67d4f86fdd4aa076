// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/JobListArea.h"

#include "batch/SourceSummary.h"
#include "core/LocalName.h"
#include "engine/PictureLook.h"
#include "gui/PointerFeedback.h"

#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

namespace clipvane {

const QString JobListArea::kColumnTitle = QStringLiteral(" Video File(s)");
const QString JobListArea::kHint = QStringLiteral(
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
    "of window to reveal full names.");

namespace {

// 7000 twips at 96 dots per inch.
constexpr int kColumnWidth = (7000 * 96 + 720) / 1440;

// The list's header. The blank part right of the column is drawn as an empty last section
// of the header, so the header reads as one bar up to the list's edge, and the column
// keeps the divider that the user drags to widen it.
// A row's text is its path, with any bytes that are not UTF-8 (LocalNameFromBytes); those
// are drawn as U+FFFD.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return ShownLocalName(QStyledItemDelegate::displayText(value, locale));
    }
};

class ListHeader : public QHeaderView {
public:
    explicit ListHeader(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent) {
        // What a tree view's own header starts with.
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setSectionsMovable(true);
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (blankArea().isEmpty())
            return;
        // The blank area is the last section now.
        if (option->position == QStyleOptionHeader::OnlyOneSection)
            option->position = QStyleOptionHeader::Beginning;
        else if (option->position == QStyleOptionHeader::End)
            option->position = QStyleOptionHeader::Middle;
    }

    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);
        const QRect blank = blankArea();
        if (blank.isEmpty())
            return;
        QPainter painter(viewport());
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = blank;
        option.position = QStyleOptionHeader::End;
        style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    }

private:
    QRect blankArea() const {
        const int width = viewport()->width();
        const int sections = length() - offset();
        if (isRightToLeft())
            return {0, 0, width - sections, viewport()->height()};
        return {sections, 0, width - sections, viewport()->height()};
    }
};

// Where a row keeps how its file ended (FileOutcome::Kind), beside its icon and tooltip.
constexpr int kMarkRole = Qt::UserRole + 1;
// The folder the row's file was added from.
constexpr int kBaseRole = Qt::UserRole + 2;
// The rest of the row's outcome: its detail and the transcoder's last lines.
constexpr int kDetailRole = Qt::UserRole + 3;
constexpr int kLinesRole = Qt::UserRole + 4;
// Waiting to be converted again.
constexpr int kQueuedRole = Qt::UserRole + 5;

QStyle::StandardPixmap IconOf(FileOutcome::Kind kind) {
    switch (kind) {
    case FileOutcome::Kind::Converted:
        return QStyle::SP_DialogApplyButton;
    case FileOutcome::Kind::Failed:
        return QStyle::SP_MessageBoxCritical;
    case FileOutcome::Kind::Cancelled:
        return QStyle::SP_DialogCancelButton;
    case FileOutcome::Kind::Skipped:
        return QStyle::SP_DialogYesButton;
    case FileOutcome::Kind::Stopped:
        return QStyle::SP_MediaStop;
    case FileOutcome::Kind::NotStarted:
        break;
    }
    return QStyle::SP_MessageBoxWarning;
}

// Reads what the file at path holds, as the row's tooltip and the size estimate need it.
// Reads the file's header: called off the window's thread.
JobListArea::SourceRead ReadSource(const QString& path) {
    JobListArea::SourceRead read;
    // By the name's own bytes, which need not be UTF-8.
    struct stat file;
    if (::stat(LocalNameBytes(path).constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return read;
    read.bytes = file.st_size;
    MediaRead media = ReadMediaFacts(path);
    if (!media.facts) {
        read.summary = QStringLiteral("Size on disk: ") + QLocale().formattedDataSize(read.bytes) +
                       QStringLiteral("\nNot readable as video: ") + media.reason;
        return read;
    }
    // Whether the pictures are interlaced, where the file's flag cannot be trusted: told
    // in the tooltip, counted by the estimate, and remembered for the file's conversion.
    LookAtPictures(*media.facts, path);
    read.summary = SourceSummary(*media.facts, read.bytes);
    read.facts = std::move(media.facts);
    return read;
}

// A tooltip shown as the text it is: Qt takes a text whose first line looks like markup
// for rich text, and a file's name (the first line) or a tag in it is anybody's
// ("<i>Home.mkv" turned the whole tooltip italic and ran its lines together).
QString PlainTip(const QString& text) {
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

// Exchanges the marks of two rows, as a move exchanges their texts.
void SwapMarks(QTreeWidgetItem* a, QTreeWidgetItem* b) {
    for (int role : {int(Qt::DecorationRole), int(Qt::ToolTipRole), kMarkRole, kBaseRole,
                     kDetailRole, kLinesRole, kQueuedRole}) {
        const QVariant kept = a->data(0, role);
        a->setData(0, role, b->data(0, role));
        b->setData(0, role, kept);
    }
}

} // namespace

QStringList LocalFilesOf(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // The path's own bytes, which need not be UTF-8.
        const QString path = LocalNameOfFileUrl(url);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

JobListArea::JobListArea(PointerFeedback& pointer, QWidget* parent)
    : QTreeWidget(parent)
    , m_pointer(pointer) {
    setObjectName(QStringLiteral("ListView1"));
    setHeader(new ListHeader(this));
    setItemDelegate(new RowDelegate(this));
    setAccessibleName(QStringLiteral("Video File(s)"));
    setToolTip(kHint);
    viewport()->setToolTip(kHint);
    setColumnCount(1);
    setHeaderLabels({QString()});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideMiddle);
    header()->setStretchLastSection(false);
    // The list never drags rows out itself; it only takes files dropped on it.
    setDragEnabled(false);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    m_readers.setMaxThreadCount(1);

    // Each file is read as its row comes in, so that the size estimate has its facts by
    // the time the user looks; the rows' tooltips use the same read.
    QAbstractItemModel* rows = model();
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (parent.isValid())
                    return;
                describeRows(first, last);
                emit sourcesChanged();
            });
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) {
                if (topLeft.parent().isValid() ||
                    (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)))
                    return;
                // A row whose text changed to a file not read yet.
                describeRows(topLeft.row(), bottomRight.row());
            });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            emit sourcesChanged();
    });
    connect(rows, &QAbstractItemModel::modelReset, this, &JobListArea::sourcesChanged);
}

JobListArea::~JobListArea() {
    // The rows go with the tree widget's own destruction, after this part of the list is
    // gone: their removal must reach none of the handlers above.
    model()->disconnect(this);
    // Files not read yet are left unread; only the one being read is waited for.
    m_readers.clear();
}

void JobListArea::describeRows(int first, int last) {
    for (int row = first; row <= last; ++row)
        // A row is inserted before its text is set; the text's change reads it.
        if (const QTreeWidgetItem* item = topLevelItem(row))
            if (!item->text(0).isEmpty() && !m_sourceFacts.contains(item->text(0)))
                describe(item->text(0));
}

QList<const JobListArea::SourceRead*> JobListArea::sourceReads() const {
    QList<const SourceRead*> reads;
    reads.reserve(topLevelItemCount());
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const auto read = m_sourceFacts.constFind(topLevelItem(row)->text(0));
        reads.append(read == m_sourceFacts.cend() ? nullptr : &*read);
    }
    return reads;
}

QString JobListArea::rowToolTip(int row) {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr)
        return {};
    const QString path = item->text(0);
    const auto facts = m_sourceFacts.constFind(path);
    if (facts == m_sourceFacts.cend()) {
        describe(path);
        return ShownLocalName(item->toolTip(0));
    }
    return ShownLocalName(facts->summary.isEmpty() ? item->toolTip(0)
                                                   : item->toolTip(0) + u'\n' + facts->summary);
}

void JobListArea::describe(const QString& path) {
    if (m_reading.contains(path))
        return;
    m_reading.insert(path);
    auto promise = std::make_shared<QPromise<SourceRead>>();
    auto* watcher = new QFutureWatcher<SourceRead>(this);
    connect(watcher, &QFutureWatcher<SourceRead>::finished, this, [this, watcher, path] {
        m_reading.remove(path);
        if (watcher->future().resultCount() > 0) {
            m_sourceFacts.insert(path, watcher->future().result());
            emit sourcesChanged();
        }
        watcher->deleteLater();
        // A tooltip still showing for this file gets what was read.
        if (!QToolTip::isVisible())
            return;
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        QTreeWidgetItem* item = itemAt(at);
        if (item != nullptr && item->text(0) == path)
            QToolTip::showText(QCursor::pos(), PlainTip(rowToolTip(indexOfTopLevelItem(item))),
                               viewport(), visualItemRect(item));
    });
    watcher->setFuture(promise->future());
    promise->start();
    m_readers.start([promise, path] {
        promise->addResult(ReadSource(path));
        promise->finish();
    });
}

bool JobListArea::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (QTreeWidgetItem* item = itemAt(help->pos())) {
            QToolTip::showText(help->globalPos(), PlainTip(rowToolTip(indexOfTopLevelItem(item))),
                               viewport(), visualItemRect(item));
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

void JobListArea::append(const QString& text, const QString& base) {
    auto* item = new QTreeWidgetItem(this);
    setRowText(item, text);
    if (!base.isEmpty())
        item->setData(0, kBaseRole, base);
}

void JobListArea::setRowText(QTreeWidgetItem* item, const QString& text) {
    item->setText(0, text);
    item->setToolTip(0, text);
}

void JobListArea::markRow(int row, const FileOutcome& outcome) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr)
        return;
    QIcon& icon = m_markIcons[static_cast<int>(outcome.kind)];
    if (icon.isNull())
        icon = style()->standardIcon(IconOf(outcome.kind), nullptr, this);
    item->setIcon(0, icon);
    item->setToolTip(0, outcome.toolTip(item->text(0)));
    item->setData(0, kMarkRole, static_cast<int>(outcome.kind));
    item->setData(0, kDetailRole, outcome.detail);
    item->setData(0, kLinesRole, outcome.transcoderLines);
}

void JobListArea::changeEvent(QEvent* event) {
    // Marks made from now on take the new style's icons.
    if (event->type() == QEvent::StyleChange)
        m_markIcons.clear();
    QTreeWidget::changeEvent(event);
}

std::optional<FileOutcome> JobListArea::rowOutcome(int row) const {
    const std::optional<FileOutcome::Kind> kind = rowMark(row);
    if (!kind)
        return std::nullopt;
    const QTreeWidgetItem* item = topLevelItem(row);
    return FileOutcome{*kind, item->data(0, kDetailRole).toString(),
                       item->data(0, kLinesRole).toString()};
}

void JobListArea::clearRowMark(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr)
        return;
    for (int role : {int(Qt::DecorationRole), kMarkRole, kDetailRole, kLinesRole, kQueuedRole})
        item->setData(0, role, QVariant());
    // Without its mark the row's tooltip is its path again.
    setRowText(item, item->text(0));
}

void JobListArea::setRowQueued(int row, bool queued) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setData(0, kQueuedRole, queued ? QVariant(true) : QVariant());
}

bool JobListArea::rowQueued(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr && item->data(0, kQueuedRole).toBool();
}

int JobListArea::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void JobListArea::removeRows(QList<int> rows) {
    if (m_pointer.isBusy())
        return;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : std::as_const(rows))
        delete topLevelItem(row);
    // As after any removal, a remembered moving row could now name another file.
    m_movingRow = -1;
}

std::optional<FileOutcome::Kind> JobListArea::rowMark(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || !item->data(0, kMarkRole).isValid())
        return std::nullopt;
    return static_cast<FileOutcome::Kind>(item->data(0, kMarkRole).toInt());
}

void JobListArea::clearRowMarks() {
    for (int row = 0; row < rowCount(); ++row)
        clearRowMark(row);
}

int JobListArea::rowCount() const {
    return topLevelItemCount();
}

QString JobListArea::rowText(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(0) : QString();
}

QString JobListArea::rowBase(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kBaseRole).toString() : QString();
}

QStringList JobListArea::rows() const {
    QStringList texts;
    texts.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        texts.append(rowText(row));
    return texts;
}

void JobListArea::addVideoColumn() {
    setHeaderLabels({kColumnTitle});
}

void JobListArea::setVideoColumnWidth() {
    setColumnWidth(0, kColumnWidth);
}

void JobListArea::setDragPointer(const std::optional<QCursor>& cursor) {
    m_dragPointer = cursor;
}

void JobListArea::removeSelectedRow() {
    if (m_pointer.isBusy() || rowCount() == 0)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    delete selected.first();
    // Positions after the removed row have shifted: a remembered moving row could now
    // name another file, so it is forgotten.
    m_movingRow = -1;
}

void JobListArea::clearRows() {
    if (m_pointer.isBusy())
        return;
    clear();
    // Read again when added again: the file may have changed meanwhile. The files still
    // waiting to be read are not read at all.
    m_readers.clear();
    m_sourceFacts.clear();
    m_movingRow = -1;
}

void JobListArea::mousePressEvent(QMouseEvent* event) {
    m_rowMoveActive = true;
    QTreeWidget::mousePressEvent(event);
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
        setCurrentItem(item);
        viewport()->setCursor(m_dragPointer ? *m_dragPointer : QCursor(Qt::ArrowCursor));
        m_movingRow = indexOfTopLevelItem(item);
    }
}

void JobListArea::mouseMoveEvent(QMouseEvent* event) {
    m_pointer.applyDefault();
    if (!m_rowMoveActive) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // The default handling would drag the selection along; the move owns it instead.
    moveStep(event->position().toPoint(), event->globalPosition().y());
}

void JobListArea::moveStep(const QPoint& position, qreal screenY) {
    QTreeWidgetItem* under = itemAt(position);
    if (under == nullptr || m_movingRow < 0 || m_movingRow >= rowCount())
        return;
    QTreeWidgetItem* moving = topLevelItem(m_movingRow);
    if (under->text(0) == moving->text(0))
        return;
    const QString kept = moving->text(0);
    moving->setText(0, under->text(0));
    under->setText(0, kept);
    SwapMarks(moving, under);
    setCurrentItem(under);
    const int row = indexOfTopLevelItem(under);
    m_movingRow = row;
    if (screenY < kScrollUpBelowY && row >= 1)
        scrollToItem(topLevelItem(row - 1));
    else if (screenY >= kScrollDownFromY && row + 1 < rowCount())
        scrollToItem(topLevelItem(row + 1));
}

void JobListArea::mouseReleaseEvent(QMouseEvent* event) {
    m_rowMoveActive = false;
    viewport()->unsetCursor();
    QTreeWidget::mouseReleaseEvent(event);
}

void JobListArea::mouseDoubleClickEvent(QMouseEvent* event) {
    m_rowMoveActive = true; // the second press of a double-click is a press as well
    removeSelectedRow();
    event->accept();
}

void JobListArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        removeSelectedRow();
        event->accept();
        return;
    }
    // The Menu key (and Shift+F10) open the context menu on the selected row; taken here,
    // so it opens once whichever way the key arrives.
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void JobListArea::dragEnterEvent(QDragEnterEvent* event) {
    if (LocalFilesOf(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void JobListArea::dragMoveEvent(QDragMoveEvent* event) {
    if (LocalFilesOf(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void JobListArea::contextMenuEvent(QContextMenuEvent* event) {
    // The press that opened the menu never gets its release here (the menu takes it): the
    // move it began ends now, or the next pointer move would carry the row along.
    m_rowMoveActive = false;
    viewport()->unsetCursor();
    QPoint global = event->globalPos();
    int row = -1;
    if (event->reason() == QContextMenuEvent::Mouse) {
        if (QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(global)))
            row = indexOfTopLevelItem(item);
    } else {
        // From the keyboard: on the selected row, the menu under it.
        row = selectedRow();
        const QRect place = row >= 0 ? visualItemRect(topLevelItem(row)) : QRect();
        global = viewport()->mapToGlobal(place.isValid() ? place.bottomLeft()
                                                         : viewport()->rect().center());
    }
    event->accept();
    emit rowMenuRequested(global, row);
}

void JobListArea::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFilesOf(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

} // namespace clipvane
