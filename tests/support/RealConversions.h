// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/ConvertFile.h"
#include "engine/Avc.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileFormValues.h"
#include "support/NullProgress.h"
#include "support/ScopedEnv.h"
#include "support/SourceKinds.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace clipvane::test {

// What the tests that convert with the real FFmpeg share: the transcoder in a TEMP of
// their own, as a run places it; sources of each kind, made once when first asked for;
// and conversions through the run's own path into folders of their own.
class RealConversions {
public:
    // In initTestCase: false when the folders or the transcoder cannot be had.
    bool begin() {
        if (!m_transcoderDir.isValid() || !m_work.isValid() ||
            !QFile::copy(QStringLiteral(CLIPVANE_FFMPEG),
                         m_transcoderDir.filePath(QStringLiteral("ffmpeg.exe"))))
            return false;
        m_temp.emplace("TEMP", QFile::encodeName(m_transcoderDir.path()));
        return true;
    }
    // In cleanupTestCase.
    void end() { m_temp.reset(); }

    // A path in the test's own folder.
    QString work(const QString& name) const { return m_work.filePath(name); }

    // The source of that kind, made when first asked for; empty when it could not be.
    QString sourceOf(SourceKind kind) {
        if (!m_sources.contains(kind)) {
            const QString path = m_work.filePath(
                SourceFileName(kind, QStringLiteral("source%1").arg(static_cast<int>(kind))));
            if (!MakeSource(kind, path))
                return QString();
            m_sources.insert(kind, path);
        }
        return m_sources.value(kind);
    }

    // Converts source with profile into the folder of that name below the test's own,
    // with the first-start values otherwise (or those given).
    ConvertResult convert(const QString& source, const QString& profile, const QString& folder,
                          ProfileFormValues values = firstStartValues(),
                          const ConvertFLVMessages& messages = {}) {
        const QString out = m_work.filePath(folder);
        QDir().mkpath(out);
        values.Option3 = true;
        values.Option4 = false;
        values.Text2 = out;
        QTimer timer;
        NullProgress progress;
        Avc avc(&timer, &progress);
        return ConvertFile(source, profile, values, avc, messages);
    }

private:
    QTemporaryDir m_transcoderDir;
    QTemporaryDir m_work;
    QMap<SourceKind, QString> m_sources;
    std::optional<ScopedEnv> m_temp;
};

// Why a conversion did not give a finished result, with the transcoder's last words;
// empty when it did.
inline QString NotFinished(const ConvertResult& result) {
    if (result.kind == ConvertResult::Kind::Converted &&
        result.outcome.kind == ConversionOutcome::Kind::Finished)
        return {};
    return result.refusal + result.problem + result.outcome.errorTail.right(2000);
}

} // namespace clipvane::test
