// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the transcoder: records its argument vector as JSON to the file named by
// CLIPVANE_FAKE_RECORD, waits until the file named by CLIPVANE_FAKE_HOLD exists when that
// is set (60 s at most), writes a copy of its source when that is real media (else a line of text)
// at its last argument (unless CLIPVANE_FAKE_NO_OUTPUT is set), writes CLIPVANE_FAKE_STDERR to its
// error output and exits with CLIPVANE_FAKE_EXIT (0 when unset).
#include "WaitUntil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QJsonArray args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    const QString record = qEnvironmentVariable("CLIPVANE_FAKE_RECORD");
    if (!record.isEmpty()) {
        QFile file(record);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(args).toJson());
    }
    const QString hold = qEnvironmentVariable("CLIPVANE_FAKE_HOLD");
    if (!hold.isEmpty())
        WaitUntil([&] { return QFile::exists(hold); }, std::chrono::seconds(60));
    if (argc > 1 && !qEnvironmentVariableIsSet("CLIPVANE_FAKE_NO_OUTPUT")) {
        // A copy of the source when it can be read (real media passes the check every
        // finished result gets), else a line of text.
        QFile out(QString::fromLocal8Bit(argv[argc - 1]));
        QFile whole;
        for (int i = 1; i + 1 < argc; ++i)
            if (QByteArray(argv[i]) == "-i")
                whole.setFileName(QString::fromLocal8Bit(argv[i + 1]));
        const QByteArray bytes = !whole.fileName().isEmpty() && whole.open(QIODevice::ReadOnly)
                                     ? whole.readAll()
                                     : QByteArray();
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes.contains('\0') ? bytes : QByteArray("converted\n"));
    }
    const QByteArray errors = qgetenv("CLIPVANE_FAKE_STDERR");
    std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
    return qEnvironmentVariableIntValue("CLIPVANE_FAKE_EXIT");
}
