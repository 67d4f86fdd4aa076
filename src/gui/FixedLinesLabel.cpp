// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/FixedLinesLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace clipvane {

namespace {

// The text broken into lines of the given width, at most `lines` of them; cut tells
// whether text was left over.
QStringList BreakLines(const QString& text, const QFont& font, int width, int lines, bool* cut) {
    QStringList shown;
    *cut = false;
    if (text.isEmpty() || width <= 0)
        return shown;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (shown.size() == lines) {
            *cut = true;
            break;
        }
        shown.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (*cut && !shown.isEmpty()) {
        // The last line shown takes the rest of the text, cut with an ellipsis.
        qsizetype start = 0;
        for (qsizetype i = 0; i + 1 < shown.size(); ++i)
            start += shown.at(i).size();
        shown.last() =
            QFontMetrics(font).elidedText(text.mid(start).simplified(), Qt::ElideRight, width);
    }
    return shown;
}

} // namespace

FixedLinesLabel::FixedLinesLabel(int lines, QWidget* parent)
    : QLabel(parent)
    , m_lines(std::max(1, lines)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    fixHeight();
}

void FixedLinesLabel::fixHeight() {
    setFixedHeight(fontMetrics().lineSpacing() * m_lines + contentsMargins().top() +
                   contentsMargins().bottom());
}

bool FixedLinesLabel::isCut() const {
    bool cut = false;
    BreakLines(text(), font(), contentsRect().width(), m_lines, &cut);
    return cut;
}

QStringList FixedLinesLabel::shownLines() const {
    bool cut = false;
    return BreakLines(text(), font(), contentsRect().width(), m_lines, &cut);
}

void FixedLinesLabel::setLineText(const QString& text) {
    setText(text);
    updateToolTip();
}

void FixedLinesLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    const int lineSpacing = fontMetrics().lineSpacing();
    int top = area.top();
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) & Qt::AlignHorizontal_Mask;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(area.left(), top, area.width(), lineSpacing),
                         horizontal | Qt::AlignTop | Qt::TextSingleLine, line.trimmed());
        top += lineSpacing;
    }
}

void FixedLinesLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void FixedLinesLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fixHeight();
        updateToolTip();
    }
}

void FixedLinesLabel::updateToolTip() {
    const QString wanted = isCut() ? text() : QString();
    if (toolTip() != wanted)
        setToolTip(wanted);
}

} // namespace clipvane
