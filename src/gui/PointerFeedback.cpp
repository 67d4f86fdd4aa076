// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/PointerFeedback.h"

#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <QtEndian>

namespace clipvane {

std::optional<QCursor> LoadPointerFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QPixmap image;
    if (!image.loadFromData(bytes))
        return std::nullopt;
    // A cursor file (type 2) stores the hot spot of its first image where an icon file
    // stores planes and bit count; an icon gets the centre.
    int hotX = -1;
    int hotY = -1;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() >= 22 && qFromLittleEndian<quint16>(data + 2) == 2) {
        hotX = qFromLittleEndian<quint16>(data + 10);
        hotY = qFromLittleEndian<quint16>(data + 12);
        if (hotX >= image.width() || hotY >= image.height())
            hotX = hotY = -1;
    }
    return QCursor(image, hotX, hotY);
}

PointerFeedback::PointerFeedback(QWidget* window)
    : QObject(window)
    , m_window(window) {}

void PointerFeedback::setCustomPointer(const QCursor& cursor) {
    m_custom = cursor;
}

void PointerFeedback::watch(QWidget* control, Ask ask) {
    m_asks.insert(control, ask);
    control->setMouseTracking(true);
    control->installEventFilter(this);
    connect(control, &QObject::destroyed, this, [this](QObject* gone) { m_asks.remove(gone); });
}

bool PointerFeedback::isBusy() const {
    return m_window->cursor().shape() == Qt::WaitCursor;
}

void PointerFeedback::applyDefault() {
    apply(Ask::Default);
}

void PointerFeedback::applyCustom() {
    apply(Ask::Custom);
}

void PointerFeedback::apply(Ask ask) {
    if (isBusy())
        return;
    if (ask == Ask::Custom && m_custom)
        m_window->setCursor(*m_custom);
    else
        m_window->setCursor(Qt::ArrowCursor);
}

bool PointerFeedback::eventFilter(QObject* watched, QEvent* event) {
    const auto found = m_asks.constFind(watched);
    if (found == m_asks.constEnd())
        return false;
    QPointF position;
    if (event->type() == QEvent::MouseMove)
        position = static_cast<QMouseEvent*>(event)->position();
    else if (event->type() == QEvent::Enter)
        position = static_cast<QEnterEvent*>(event)->position();
    else
        return false;
    // A move over a child that ignores it reaches the parent too; only the control that is
    // really under the pointer decides, so unlisted children leave the pointer alone.
    auto* control = static_cast<QWidget*>(watched);
    if (control->childAt(position.toPoint()) == nullptr)
        apply(*found);
    return false;
}

} // namespace clipvane
