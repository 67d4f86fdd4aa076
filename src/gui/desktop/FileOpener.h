// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace clipvane {

// How the window hands a file to the desktop: open it with the program the user chose for
// its kind, or show it in the file manager. Tests put one of their own in its place.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // False when the desktop has nothing to open it with.
    virtual bool openFile(const QString& path) = 0;
    // Shows the file's folder, with the file selected where the file manager can do that.
    virtual void showInFolder(const QString& path) = 0;
};

// The desktop's own ways: QDesktopServices (which goes through the desktop portal or
// xdg-open) to open, and the file manager's ShowItems call on the session D-Bus
// (org.freedesktop.FileManager1) to show a file selected; where no file manager answers
// that call, the folder is opened instead.
class DesktopFileOpener : public FileOpener {
public:
    bool openFile(const QString& path) override;
    void showInFolder(const QString& path) override;
};

} // namespace clipvane
