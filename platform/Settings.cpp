#include "Settings.h"

#include "AppPaths.h"
#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace tessaly {

namespace {

const QLatin1String dataMarker("$data");

bool isDataValue(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return object.size() == 1 && object.value(dataMarker).isString();
}

QVariant toVariant(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
        if (isDataValue(value))
            return QByteArray::fromBase64(value.toObject().value(dataMarker).toString().toLatin1());
        return {};
    default:
        return {};
    }
}

} // namespace

Settings &Settings::shared()
{
    static Settings *instance = new Settings(AppPaths::settingsFile());
    return *instance;
}

Settings::Settings(QString filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
    m_values = readFile();
}

QJsonObject Settings::readFile() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(log::settings, "Failed to read settings: %s", qPrintable(file.errorString()));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qCWarning(log::settings, "Failed to read settings: %s", qPrintable(error.errorString()));
        return {};
    }
    return document.object();
}

bool Settings::writeFile(const QJsonObject &object) const
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(log::settings, "Failed to write settings: %s", qPrintable(file.errorString()));
        return false;
    }
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(log::settings, "Failed to write settings: %s", qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool Settings::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QVariant Settings::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return toVariant(m_values.value(key));
}

std::optional<bool> Settings::boolValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<double> Settings::numberValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

std::optional<QString> Settings::stringValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QByteArray> Settings::dataValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    if (!isDataValue(v))
        return std::nullopt;
    return QByteArray::fromBase64(v.toObject().value(dataMarker).toString().toLatin1());
}

void Settings::setBool(const QString &key, bool value) { store(key, QJsonValue(value)); }

void Settings::setNumber(const QString &key, double value) { store(key, QJsonValue(value)); }

void Settings::setString(const QString &key, const QString &value) { store(key, QJsonValue(value)); }

void Settings::setData(const QString &key, const QByteArray &value)
{
    store(key, QJsonObject{{dataMarker, QString::fromLatin1(value.toBase64())}});
}

void Settings::remove(const QString &key) { store(key, QJsonValue(QJsonValue::Undefined)); }

void Settings::store(const QString &key, const QJsonValue &value)
{
    {
        QMutexLocker lock(&m_mutex);
        const QJsonValue old = m_values.value(key);
        if (old == value)
            return;
        QJsonObject next = m_values;
        if (value.isUndefined())
            next.remove(key);
        else
            next.insert(key, value);
        // Memory follows the file even when the write fails, so the running
        // program behaves as asked; the failure is logged.
        writeFile(next);
        m_values = next;
    }
    Q_EMIT changed(key);
}

void Settings::reload()
{
    QStringList changedKeys;
    {
        QMutexLocker lock(&m_mutex);
        const QJsonObject fresh = readFile();
        for (auto it = fresh.begin(); it != fresh.end(); ++it) {
            if (m_values.value(it.key()) != it.value())
                changedKeys.push_back(it.key());
        }
        for (auto it = m_values.begin(); it != m_values.end(); ++it) {
            if (!fresh.contains(it.key()))
                changedKeys.push_back(it.key());
        }
        m_values = fresh;
    }
    for (const QString &key : changedKeys)
        Q_EMIT changed(key);
}

} // namespace tessaly
