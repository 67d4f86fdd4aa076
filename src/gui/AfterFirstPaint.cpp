// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/AfterFirstPaint.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace clipvane {

namespace {

// Watches every paint event of the application until one lands in the window; the action
// then waits for a zero timer, which runs after the whole paint pass and its flush.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> action)
        : QObject(window)
        , m_window(window)
        , m_action(std::move(action)) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != m_window)
            return false;
        m_seen = true;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            const std::function<void()> action = std::move(m_action);
            deleteLater();
            action();
        });
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_action;
    bool m_seen = false;
};

} // namespace

void AfterFirstPaint(QWidget* window, std::function<void()> action) {
    new FirstPaintWatch(window, std::move(action));
}

} // namespace clipvane
