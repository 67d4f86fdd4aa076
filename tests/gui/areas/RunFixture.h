// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/TranscoderFolder.h"
#include "gui/WindowHarness.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "gui/areas/RunArea.h"
#include "support/FakeSource.h"
#include "support/ScopedEnv.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace clipvane::test {

// A window ready for a run: TEMP is a private folder of this test, where the transcoder
// may be placed, sources live in their own folder and results go to another.
class RunFixture {
public:
    QTemporaryDir temp;
    QTemporaryDir media;
    QTemporaryDir out;
    WindowHarness h;

    RunFixture() {
        QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        qputenv("CLIPVANE_FAKE_LOG", QFile::encodeName(temp.filePath(QStringLiteral("log"))));
    }
    ~RunFixture() {
        h.window.reset();
        qunsetenv("CLIPVANE_FAKE_LOG");
    }

    // Puts a stand-in transcoder where the run looks for it, so the run keeps it.
    bool placeFake(const char* name = "fake_pace") {
        return QFile::copy(QStringLiteral(CLIPVANE_FAKES_DIR "/") + QString::fromLatin1(name),
                           TranscoderPath());
    }

    Form1& start() {
        Form1& w = h.start();
        part<QRadioButton>(w, "Option3")->setChecked(true);
        part<QLineEdit>(w, "Text2")->setText(out.path());
        QObject::connect(part<RunArea>(w, "RunArea"), &RunArea::runStarted, &w,
                         [this] { m_sinceRunStarted.start(); });
        return w;
    }

    // Whether a click on "Cancel" now counts: the double-click interval has passed since
    // the click that started the run. The run's own guard started its clock before the
    // run told it has started, so it has seen at least as much time pass.
    bool doubleClickIntervalPassed() const {
        return m_sinceRunStarted.isValid() &&
               m_sinceRunStarted.elapsed() >= QApplication::doubleClickInterval();
    }

    // A source and what fake_pace is to do with it; its path is appended as a row.
    QString addSource(const QString& name, const QByteArray& order = "ok") {
        const QString path = media.filePath(name);
        WriteFakeSource(path, order);
        part<JobListArea>(h.window, "ListView1")->append(path);
        return path;
    }

    // Lets fake_pace go on with a source whose order is "hold".
    bool release(const QString& source) const {
        QFile go(source + QStringLiteral(".go"));
        return go.open(QIODevice::WriteOnly);
    }

    // The sources the stand-in transcoder was started with, in order; each has begun its
    // output by the time it is listed.
    QStringList transcoded() const {
        QFile file(temp.filePath(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QByteArray output(const QString& name) const {
        QFile file(out.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList messages() const {
        QStringList texts;
        for (const auto& call : h.reports())
            texts.append(call.text);
        return texts;
    }

private:
    // TEMP is this fixture's own folder until the window is gone.
    ScopedEnv m_tempVariable{"TEMP", QFile::encodeName(temp.path())};
    QElapsedTimer m_sinceRunStarted;
};

} // namespace clipvane::test
