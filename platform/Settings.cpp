/*
 * Keeps a JSON object of settings in memory and mirrors it to a file. The constructor and reload()
 * fill the memory copy through readFile(); the getters answer from that copy and never touch the
 * disk. The setters and remove() all go through store(), which drops writes that change nothing,
 * rewrites the whole file and then announces the key. One mutex guards the values and the damaged
 * flag, and changed() is emitted after it is released. The flag links reading to writing:
 * readFile() sets it, and writeFile() must first move the old file away.
 */
#include "Settings.h"

#include "AppPaths.h"
#include "AtomicFile.h"
#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace tessaly {

namespace {

const QLatin1String dataMarker("$data");

// Exactly one member is required, so an object that merely has a "$data" member among others does
// not count as data. {"$data": "aGk="} passes and decodes to the two bytes "hi".
bool isDataValue(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return object.size() == 1 && object.value(dataMarker).isString();
}

// An array, a null, an absent key or an object that is not a data value gives an invalid QVariant,
// so contains() can be true for a key whose value() is invalid.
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
    // Created once, even when several threads arrive together, and never deleted, so it stays
    // usable while other static objects are destroyed at exit.
    static Settings *instance = new Settings(AppPaths::settingsFile());
    return *instance;
}

Settings::Settings(QString filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
    m_values = readFile();
}

std::optional<QJsonObject> Settings::decode(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Valid JSON can still fail here: "[1, 2]" parses without an error but is an array, so the
    // parser has no message to give and a fixed one is used.
    if (!document.isObject()) {
        if (error)
            *error = parseError.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object")
                                                                  : parseError.errorString();
        return std::nullopt;
    }
    return document.object();
}

QJsonObject Settings::readFile()
{
    // Each read judges the file afresh, so a reload after the file was repaired clears the flag. A
    // missing file is not damaged; it just holds no values.
    m_fileDamaged = false;
    QFile file(m_filePath);
    if (!file.exists())
        return {};
    // A file that cannot be read is kept aside too: the next write would
    // replace it with a file that holds none of its values.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(log::settings, "Failed to read settings: %s", qPrintable(file.errorString()));
        m_fileDamaged = true;
        return {};
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so only the file's error state tells a
    // short read from a complete one.
    if (file.error() != QFileDevice::NoError) {
        qCWarning(log::settings, "Failed to read settings: %s", qPrintable(file.errorString()));
        m_fileDamaged = true;
        return {};
    }
    QString error;
    std::optional<QJsonObject> object = decode(bytes, &error);
    if (!object) {
        qCWarning(log::settings, "Failed to read settings: %s", qPrintable(error));
        m_fileDamaged = true;
        return {};
    }
    return *std::move(object);
}

// Tries ".damaged", then ".damaged.2", ".damaged.3" and so on until a name is free. True means
// that nothing at m_filePath stands in the way of a write any more.
bool Settings::moveDamagedFileAside()
{
    const QByteArray from = QFile::encodeName(m_filePath);
    for (int n = 1;; ++n) {
        QString target = m_filePath + QStringLiteral(".damaged");
        if (n > 1)
            target += QLatin1Char('.') + QString::number(n);
        const QByteArray to = QFile::encodeName(target);
        // Never replaces an older damaged file, and never copies: a rename
        // within the folder keeps the very bytes.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            qCWarning(log::settings, "Settings file %s could not be read; it was kept as %s", qPrintable(m_filePath),
                      qPrintable(target));
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno == ENOENT)
            return true; // gone meanwhile: nothing to keep
        // A filesystem that does not support RENAME_NOREPLACE answers EINVAL. Plain rename() would
        // replace an existing target, hence the check for one first.
        if (errno == EINVAL && !QFile::exists(target) && ::rename(from.constData(), to.constData()) == 0) {
            qCWarning(log::settings, "Settings file %s could not be read; it was kept as %s", qPrintable(m_filePath),
                      qPrintable(target));
            return true;
        }
        qCWarning(log::settings, "Failed to keep the unreadable settings file %s: %s; it is not overwritten",
                  qPrintable(m_filePath), std::strerror(errno));
        return false;
    }
}

bool Settings::writeFile(const QJsonObject &object)
{
    // The flag is cleared only once the file is out of the way. If the move fails, nothing is
    // written, and the next store() that changes a value tries again.
    if (m_fileDamaged) {
        if (!moveDamagedFileAside())
            return false;
        m_fileDamaged = false;
    }
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    if (const std::optional<QString> reason =
            AtomicFile::write(m_filePath, QJsonDocument(object).toJson(QJsonDocument::Indented))) {
        qCWarning(log::settings, "Failed to write settings: %s", qUtf8Printable(*reason));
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
    // Types are not converted: a stored true or "1" is no number here, and the caller gets nullopt
    // or its fallback.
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

// Undefined is also what looking up an absent key yields, so store() sees removing an absent key
// as no change and neither writes nor emits.
void Settings::remove(const QString &key) { store(key, QJsonValue(QJsonValue::Undefined)); }

void Settings::store(const QString &key, const QJsonValue &value)
{
    {
        // The lock is held through the file write, so that two threads' changes reach the file in
        // the order they reach memory and neither is lost from it.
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
    // Emitted outside the lock: the mutex is not recursive, so a directly connected slot that
    // reads a setting would otherwise deadlock.
    Q_EMIT changed(key);
}

void Settings::reload()
{
    QStringList changedKeys;
    {
        QMutexLocker lock(&m_mutex);
        const QJsonObject fresh = readFile();
        // A file found damaged keeps the values held so far; it is moved
        // aside before the next write.
        if (m_fileDamaged)
            return;
        // Finds changed and new keys; a new key looks up as Undefined in the old values, which
        // differs from whatever the file holds. The second loop adds only keys that are gone, so
        // no key is listed twice. From {a: 1, b: 2} to {a: 1, c: 3} the list is c, b.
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
    // By now all the new values are in place, so a slot that reads other keys does not see a mix
    // of old and new.
    for (const QString &key : changedKeys)
        Q_EMIT changed(key);
}

} // namespace tessaly

#include "moc_Settings.cpp"
