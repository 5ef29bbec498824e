#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace tessaly {

// The one typed store for every settings key. Values keep their type across
// restarts: a Boolean stays a Boolean, a number a number, text text and data
// data, so a rule such as "counts only when it holds a Boolean" can be kept.
//
// The file is a flat JSON object of key to value; data values are written as
// {"$data": "<base64>"}. Every change rewrites the file atomically. Reading a
// key never writes anything, its default included.
//
// A file that exists but does not hold a JSON object (cut short by a crash,
// edited by hand) is logged and, before the first write, moved aside to
// "settings.json.damaged" (".damaged.2", ...) so that the write does not
// wipe the values it still holds.
//
// Safe to use from any thread; changed() is emitted on the writing thread.
class Settings : public QObject {
    Q_OBJECT
public:
    // The store backed by AppPaths::settingsFile(), created on first use.
    static Settings &shared();

    explicit Settings(QString filePath, QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }

    // The values of a settings file's bytes; none when they are not a JSON object.
    static std::optional<QJsonObject> decode(const QByteArray &bytes, QString *error = nullptr);

    bool contains(const QString &key) const;
    // The stored value: a bool, double, QString or QByteArray; invalid when absent.
    QVariant value(const QString &key) const;

    // Each answers only when the key holds a value of that type.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<double> numberValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;

    bool boolValue(const QString &key, bool fallback) const { return boolValue(key).value_or(fallback); }
    double numberValue(const QString &key, double fallback) const { return numberValue(key).value_or(fallback); }
    QString stringValue(const QString &key, const QString &fallback) const
    {
        return stringValue(key).value_or(fallback);
    }

    void setBool(const QString &key, bool value);
    void setNumber(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

    // Reads the file again, for a store that another process may have changed.
    // Emits changed() for every key whose value differs.
    void reload();

Q_SIGNALS:
    // After a write that really changed the key's value.
    void changed(const QString &key);

private:
    void store(const QString &key, const QJsonValue &value);
    QJsonObject readFile();
    bool writeFile(const QJsonObject &object);
    bool moveDamagedFileAside();

    const QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    // The file at m_filePath was there but not readable as settings.
    bool m_fileDamaged = false;
};

} // namespace tessaly
