#include "Acknowledgement.h"

#include "platform/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessaly {

std::optional<QList<Acknowledgement>> Acknowledgement::decodeList(const QByteArray &json)
{
    // Qt's parser would take some invalid UTF-8 inside strings; the file is
    // refused whole instead.
    if (!Utf8::decode(json))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Acknowledgement> out;
    const QJsonArray array = document.array();
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        // toString() would read a missing member or a null as empty text.
        Acknowledgement a;
        const std::pair<const char *, QString *> members[] = {
            {"name", &a.name}, {"copyright", &a.copyright}, {"license", &a.license}, {"url", &a.url}, {"text", &a.text},
        };
        for (const auto &[key, field] : members) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (!value.isString())
                return std::nullopt;
            *field = value.toString();
        }
        out.push_back(std::move(a));
    }
    return out;
}

QList<Acknowledgement> Acknowledgement::loadAll(const QString &root)
{
    const QString path = QDir(root).filePath(fileName);
    // A regular file only: a folder fails to read, and a pipe would never
    // end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeList(file.readAll()).value_or(QList<Acknowledgement>());
}

} // namespace tessaly
