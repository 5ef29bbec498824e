#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The pattern drawn behind the editor's text. The user's choice is stored
// by raw value under "editorPaperStyle"; the editor treats any other text as
// none.
class PaperStyle {
public:
    enum Kind : quint8 { none, lined, graph, dotted, dashed, dashedGrid };

    constexpr PaperStyle(Kind kind = none) : m_kind(kind) {}
    constexpr operator Kind() const { return m_kind; }
    constexpr Kind kind() const { return m_kind; }

    QString rawValue() const;
    // The style whose raw value is exactly the text; none for any other.
    static std::optional<PaperStyle> fromRawValue(const QString &rawValue);
    // The six styles in the order above.
    static const QList<PaperStyle> &allCases();

private:
    Kind m_kind;
};

} // namespace tessaly
