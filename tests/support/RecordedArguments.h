#pragma once

#include "engine/ProgressParser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace clipvane::test {

// The arguments fake_record was started with, read from the JSON list it wrote to file;
// empty when it never ran.
inline QStringList RecordedArgumentVector(const QString& file) {
    QFile json(file);
    if (!json.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.readAll()).array())
        arguments << value.toString();
    return arguments;
}

// The request the transcoder received: the recorded arguments without the progress
// switches the component puts in front of every request (they ask for a report and change
// nothing in the conversion). Switches anywhere else are left in, so they show.
inline QStringList RecordedArguments(const QString& file) {
    QStringList arguments = RecordedArgumentVector(file);
    const QStringList progress = ProgressArguments();
    if (arguments.mid(0, progress.size()) == progress)
        arguments.remove(0, progress.size());
    return arguments;
}

} // namespace clipvane::test
