// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QHash>
#include <QObject>

#include <optional>

class QWidget;

namespace clipvane {

// Loads a cursor or icon file (.cur/.ico) as a pointer; the hot spot of a cursor file is
// kept. No value when the file is missing or cannot be read.
std::optional<QCursor> LoadPointerFile(const QString& path);

// The main window's pointer: default arrow, busy (the wait cursor that a run or a folder
// scan sets) or the custom hand pointer. Hovering a watched control sets the pointer the
// control asks for, but never while the window is busy.
class PointerFeedback : public QObject {
    Q_OBJECT
public:
    enum class Ask { Default, Custom };

    explicit PointerFeedback(QWidget* window);

    // The pointer that controls asking for the custom pointer get; without one they
    // get the arrow.
    void setCustomPointer(const QCursor& cursor);
    bool hasCustomPointer() const { return m_custom.has_value(); }

    // Watches a control: moving over it (not over a child of it) applies its pointer.
    void watch(QWidget* control, Ask ask);

    bool isBusy() const;
    void applyDefault();
    void applyCustom();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(Ask ask);

    QWidget* m_window;
    std::optional<QCursor> m_custom;
    QHash<QObject*, Ask> m_asks;
};

} // namespace clipvane
