#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

namespace clipvane {

class Avc;
class Form1;
class RunReport;
struct ProfileFormValues;

// The batch run behind PushButton5: converts every row of the job list with the chosen
// profile, shows progress in ProgressBar1 and handles the component's events. While a
// run goes on the button reads "Cancel" and a click ends the file being converted; the
// run then goes on with the next row. Only one run happens at a time.
class RunArea : public QObject {
    Q_OBJECT
public:
    static const QString kLocation;
    static const QString kStartCaption;
    static const QString kCancelCaption;
    static const QString kIdleText;

    explicit RunArea(Form1& window);

    // Handles the component's events; the window calls it once the component exists.
    void connectConverter(Avc* converter);

    void PushButton5_Click();
    void AVC1_Converting();
    void AVC1_Complete();
    void AVC1_ErrorEvent(const QString& ErrorMessage);

    bool running() const { return m_running; }

private:
    RunReport convertRows();
    bool placeTranscoder();
    void removeTranscoder();
    void setCaption(const QString& caption);
    void setBusy(bool busy);
    void showIdleBar();
    void tell(const QString& text, bool warning = false);
    ProfileFormValues currentValues() const;

    Form1& m_window;
    bool m_running = false;
    QElapsedTimer m_startClick; // when the click that started the current run came
};

} // namespace clipvane
