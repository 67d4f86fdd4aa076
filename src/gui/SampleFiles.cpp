// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/SampleFiles.h"

#include "batch/FolderWalk.h"
#include "batch/SampleList.h"
#include "core/ApplicationTitle.h"
#include "core/PathHelpers.h"
#include "core/Settings.h"
#include "gui/Dialogs.h"
#include "gui/areas/JobListArea.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace clipvane {

const QString SampleFiles::kLoadLocation =
    QStringLiteral("in Clipvane2021/08/31.Form1.PushButton6_Click ");

namespace {

// Scrambling lets the window answer while it works; throttled, as a short list is done
// long before the event loop would be worth running.
std::function<void()> WindowYield() {
    using namespace std::chrono_literals;
    return ThrottledYield([] { QCoreApplication::processEvents(); }, 10ms);
}

} // namespace

SampleFiles::SampleFiles(JobListArea& list, Dialogs& dialogs, Settings& settings,
                         QString programFolder, ErrorTrap::Reporter reporter, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_dialogs(dialogs)
    , m_settings(settings)
    , m_programFolder(std::move(programFolder))
    , m_reporter(std::move(reporter)) {}

void SampleFiles::BuildSampleList() {
    m_settings.write(QStringLiteral("Snapshot"),
                     clipvane::BuildSampleList(m_programFolder, WindowYield()));
}

void SampleFiles::PushButton6_Click() {
    ErrorTrap trap(kLoadLocation, m_reporter);
    trap.step(100, [&] {
        QString stored = m_settings.read(QStringLiteral("Snapshot"), QStringLiteral("False"));
        // A list whose folder is gone (the program was moved) names nothing that can be
        // added; the samples beside the program now are listed in its place.
        if (SampleFolderGone(StoredSamplePaths(stored, WindowYield()))) {
            BuildSampleList();
            stored = m_settings.read(QStringLiteral("Snapshot"), QString());
        }
        const QStringList listed = StoredSamplePaths(stored, WindowYield());
        const QStringList paths = LoadSampleFiles(stored, m_list.rows(), WindowYield());
        for (const QString& path : paths) {
            // The yields above may have let another click add the same sample meanwhile.
            if (!ListContainsText(m_list.rows(), path))
                m_list.append(path);
        }
        if (std::none_of(listed.cbegin(), listed.cend(),
                         [](const QString& path) { return PathExists(path); })) {
            m_dialogs.message(ApplicationTitle(), NoSamplesMessage(m_programFolder),
                              Dialogs::Icon::Information);
            return;
        }
        if (m_dialogs.question(ApplicationTitle(), SampleFolderQuestion()))
            m_dialogs.openFolder(SampleFolder(m_programFolder));
    });
}

} // namespace clipvane
