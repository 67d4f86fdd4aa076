// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

namespace clipvane {

// The profile box. When it is narrower than a profile's name it shows the name cut short
// with an ellipsis instead of asking the window for more width, and its list opens wide
// enough to show every name whole.
class ProfileBox : public QComboBox {
    Q_OBJECT
public:
    explicit ProfileBox(QWidget* parent = nullptr);

    // The chosen profile's name as the box shows it in its present width.
    QString shownText() const;

    void showPopup() override;

signals:
    // The list is about to open: the time to word what its items need only when seen.
    void listOpening();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString elided(const QStyleOptionComboBox& option) const;
};

} // namespace clipvane
