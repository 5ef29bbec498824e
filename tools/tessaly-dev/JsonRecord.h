#pragma once

#include "TessalyCore/JsonWriter.h"

#include <QList>
#include <QString>

namespace tessaly::dev {

// One record's fields in print order, each value already written as JSON
// text, so that RecordFormat can choose among them and compare each with a
// default record's.
class JsonRecord {
public:
    struct Field {
        QString name;
        QString json;
    };

    // Takes every value type JsonWriter takes and writes it the same way: the
    // value is written by JsonWriter and the object around it, {"":VALUE}, is
    // cut away.
    template <typename T>
    JsonRecord &add(const QString &name, const T &value)
    {
        const QString object = JsonWriter().add(QString(), value).toString();
        m_fields.push_back({name, object.mid(4, object.size() - 5)});
        return *this;
    }

    const QList<Field> &fields() const { return m_fields; }

private:
    QList<Field> m_fields;
};

} // namespace tessaly::dev
