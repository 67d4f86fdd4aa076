// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProgressBar>

namespace clipvane {

// A progress bar that shows its text exactly as it was set with setFormat. The plain
// QProgressBar expands "%p", "%v" and "%m" in it and offers no escape, so a file name
// such as "100%p off.avi" would be shown with numbers in its middle.
class LiteralProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit LiteralProgressBar(QWidget* parent = nullptr);

    QString text() const override;
};

} // namespace clipvane
