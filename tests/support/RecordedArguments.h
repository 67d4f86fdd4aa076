// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace clipvane::test {

// The arguments fake_record was started with, read from the JSON list it wrote to file;
// empty when it never ran.
inline QStringList RecordedArguments(const QString& file) {
    QFile json(file);
    if (!json.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.readAll()).array())
        arguments << value.toString();
    return arguments;
}

} // namespace clipvane::test
