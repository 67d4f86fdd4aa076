// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ApplicationIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <array>

namespace clipvane {

namespace {

constexpr std::array<int, 6> kSizes = {16, 32, 48, 64, 128, 256};

// Decodes only the size that is asked for, when it is asked for: a window shows one or
// two small sizes, and reading all of them would slow down every start.
class BuiltInIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Q_UNUSED(mode);
        Q_UNUSED(state);
        const int wanted = qMax(size.width(), size.height());
        int chosen = kSizes.back();
        for (int candidate : kSizes) {
            if (candidate >= wanted) {
                chosen = candidate;
                break;
            }
        }
        QPixmap image(QStringLiteral(":/icons/clipvane-%1.png").arg(chosen));
        if (!image.isNull() && image.size() != size)
            image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(qMin(size.width(), size.height()), kSizes.back());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : kSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QIconEngine* clone() const override { return new BuiltInIconEngine; }
    QString key() const override { return QStringLiteral("clipvane-builtin"); }
};

} // namespace

QIcon ApplicationIcon() {
    return QIcon(new BuiltInIconEngine);
}

} // namespace clipvane
