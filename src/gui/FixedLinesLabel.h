// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace clipvane {

// A word-wrapped label of a fixed number of lines: it asks for no width of its own and
// keeps its height whatever its text says, so that nothing around it moves and the window
// never grows for a longer text. A text longer than its lines is shown up to the last
// line, which ends in an ellipsis; the whole text is then its tooltip. The label's text
// stays the whole text, so assistive technology reads all of it, and hears each change.
class FixedLinesLabel : public QLabel {
    Q_OBJECT
public:
    FixedLinesLabel(int lines, QWidget* parent = nullptr);

    // Sets the text (QLabel::setText) and, when it is cut, its tooltip.
    void setLineText(const QString& text);

    // Whether the text is longer than the lines shown at the label's present width.
    bool isCut() const;
    // The lines as they are painted.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fixHeight();
    void updateToolTip();

    int m_lines;
};

} // namespace clipvane
