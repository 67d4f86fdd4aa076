#include "app/Settings.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Form1.h"

#include <QApplication>

#include <memory>

namespace {

// The window needs its dialogs when it is made, and the real dialogs need the window as
// their owner: this one passes every call on to dialogs owned by the window once it exists.
class WindowDialogs : public clipvane::Dialogs {
public:
    void setOwner(QWidget* owner) { m_dialogs = std::make_unique<clipvane::QtDialogs>(owner); }

    void message(const QString& title, const QString& text, Icon icon) override {
        real().message(title, text, icon);
    }
    bool question(const QString& title, const QString& text) override {
        return real().question(title, text);
    }
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& preset) override {
        return real().inputText(title, prompt, preset);
    }
    QStringList openFiles(const QString& title, const QString& filter) override {
        return real().openFiles(title, filter);
    }
    QString pickFolder(const QString& title, const QString& initialFolder) override {
        return real().pickFolder(title, initialFolder);
    }
    void openFolder(const QString& folder) override { real().openFolder(folder); }

private:
    clipvane::Dialogs& real() {
        if (!m_dialogs)
            setOwner(nullptr);
        return *m_dialogs;
    }

    std::unique_ptr<clipvane::QtDialogs> m_dialogs;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Clipvane"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("clipvane"));

    clipvane::Settings settings;
    WindowDialogs dialogs;
    clipvane::Form1 window(dialogs, settings);
    dialogs.setOwner(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
