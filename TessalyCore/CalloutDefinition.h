#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// A named visual style for lines that stand out: a symbol, a palette colour
// and a font treatment. Three are built in (their ids are the raw names of
// highlight, question and quotation); users add their own. The id and the
// built-in flag are fixed at construction; the rest can be edited.
class CalloutDefinition {
public:
    CalloutDefinition(QString id, QString name, QString icon, QString paletteColorId, QString fontWeight,
                      bool isItalic, bool isBuiltIn);

    static CalloutDefinition highlight();
    static CalloutDefinition question();
    static CalloutDefinition quotation();
    // Stands in where a view needs a definition and none is selected.
    static CalloutDefinition placeholder();
    // highlight, question, quotation.
    static QList<CalloutDefinition> builtInDefaults();

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &icon() const { return m_icon; }
    const QString &paletteColorId() const { return m_paletteColorId; }
    const QString &fontWeight() const { return m_fontWeight; }
    bool isItalic() const { return m_isItalic; }
    bool isBuiltIn() const { return m_isBuiltIn; }

    void setName(const QString &name) { m_name = name; }
    void setIcon(const QString &icon) { m_icon = icon; }
    void setPaletteColorId(const QString &id) { m_paletteColorId = id; }
    void setFontWeight(const QString &weight) { m_fontWeight = weight; }
    void setItalic(bool italic) { m_isItalic = italic; }

    // Exactly "medium"; the only reading of the weight the core offers.
    bool isMediumWeight() const { return m_fontWeight == QLatin1String("medium"); }

    // Compact JSON object with the seven members in sorted key order.
    QString toJson() const;
    // Needs all seven members with their JSON types; other members are ignored.
    static std::optional<CalloutDefinition> fromJson(const QJsonValue &value);

    friend bool operator==(const CalloutDefinition &, const CalloutDefinition &) = default;

private:
    QString m_id;
    QString m_name;
    QString m_icon;
    QString m_paletteColorId;
    QString m_fontWeight;
    bool m_isItalic;
    bool m_isBuiltIn;
};

} // namespace tessaly
