// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Settings.h"

#include "core/Failure.h"

#include <QSettings>

#include <cmath>
#include <limits>
#include <optional>

namespace clipvane {

namespace {

const QString kGroup = QStringLiteral("Clipvane");

QString keyPath(const QString& key) {
    return kGroup + QLatin1Char('/') + key;
}

std::optional<double> numberOf(const QString& value) {
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace

Settings::Settings()
    : m_store(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                          QStringLiteral("Quillmere"),
                                          QStringLiteral("Quillmere"))) {}

Settings::Settings(const QString& iniFile)
    : m_store(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

Settings::~Settings() = default;

QString Settings::read(const QString& key, const QString& defaultValue) const {
    const QVariant value = m_store->value(keyPath(key));
    if (!value.isValid())
        return defaultValue;
    // A list (a value with a comma written by hand into the file) reads back as its text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void Settings::write(const QString& key, const QString& value) {
    const QString path = keyPath(key);
    // A value stored already is left as it is: storing it again would only have the next
    // sync rewrite the file and wait for the disk, as start-up would at every start when
    // it puts the remembered folder and options back into their controls.
    if (m_store->contains(path) && read(key, QString()) == value)
        return;
    m_store->setValue(path, value);
}

void Settings::writeNow(const QString& key, const QString& value) {
    write(key, value);
    sync();
}

void Settings::sync() {
    m_store->sync();
    if (m_store->status() == QSettings::AccessError)
        throw Failure(QStringLiteral("Cannot write the settings file ") + m_store->fileName());
}

QString Settings::fileName() const {
    return m_store->fileName();
}

bool ToTruth(const QString& value) {
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = numberOf(text))
        return *number != 0.0;
    throw Failure(QStringLiteral("Type mismatch"));
}

int ToInteger(const QString& value) {
    const auto number = numberOf(value);
    if (!number)
        throw Failure(QStringLiteral("Type mismatch"));
    const double rounded = std::nearbyint(*number);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        throw Failure(QStringLiteral("Overflow"));
    return static_cast<int>(rounded);
}

QString TruthText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace clipvane
