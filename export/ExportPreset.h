#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// One text field a preset asks for in the export settings: which text of
// the destination it edits, its label and the grey prompt shown while it is
// empty.
struct ExportFieldDescriptor {
    enum class Key { vault, folder, tags };

    Key key;
    QString label;
    QString placeholder;

    static QString rawValue(Key key);
};

// The six targets a note can be exported to, in the order the settings
// picker lists them: five applications that take new notes through their
// URL schemes, and a folder of the user's choice.
class ExportPreset {
public:
    enum Kind { obsidian, iaWriter, bear, drafts, antinote, customFolder };

    constexpr ExportPreset(Kind kind) : m_kind(kind) {}
    constexpr operator Kind() const { return m_kind; }

    // Exactly the six raw values, letter case counting; none otherwise.
    static std::optional<ExportPreset> fromRawValue(const QString &rawValue);
    static const QList<ExportPreset> &allCases();

    QString rawValue() const;
    QString displayName() const;
    // The symbol's system name.
    QString iconName() const;
    QList<ExportFieldDescriptor> fields() const;
    bool isFolder() const { return m_kind == customFolder; }

    // The URL the export fills in, with "{title}" and "{content}" left in
    // place; none for the folder. Each field is trimmed first and counts as
    // absent when nothing is left. Field values are percent-encoded like the
    // placeholders, so that "&", "=" and "+" in a vault, folder or tag name
    // stay part of the value ("R&D" travels as "R%26D").
    std::optional<QString> urlTemplate(const std::optional<QString> &vault, const std::optional<QString> &folder,
                                       const std::optional<QString> &tags) const;

private:
    Kind m_kind;
};

} // namespace tessaly
