/*
 * Holds the fixed facts of the export targets and builds the URL template for those that are
 * applications. Names come from a table indexed by the kind, while fields and templates come from
 * switches on it. The user's field values are encoded while the template is built, but "{title}"
 * and "{content}" stay bare, to be replaced at export time. Fixed text in a template must
 * therefore be in its encoded form already.
 */
#include "ExportPreset.h"

#include "ExportText.h"

namespace tessaly {

namespace {

struct PresetInfo {
    const char *rawValue;
    const char *displayName;
    const char *iconName;
};

// The kind's number is the index, so the rows must stand in the order of the Kind enum: bear is 2
// and reads the third row. A new kind needs its row at the same position.
constexpr PresetInfo presetInfo[] = {
    {"obsidian", "Obsidian", "circle.hexagongrid"},
    {"iaWriter", "iA Writer", "doc.text"},
    {"bear", "Bear", "pawprint"},
    {"drafts", "Drafts", "square.and.pencil"},
    {"antinote", "Antinote", "note.text.badge.plus"},
    {"customFolder", "Custom Folder", "folder"},
};

// A folder path without the one trailing "/" it may end in.
QString withoutTrailingSlash(const QString &folder)
{
    // The templates add "/{title}" themselves, so "Notes/" must become "Notes" to avoid a double
    // slash. A lone "/" becomes empty and yields "/{title}".
    return folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

} // namespace

QString ExportFieldDescriptor::rawValue(Key key)
{
    switch (key) {
    case Key::vault:
        return QStringLiteral("vault");
    case Key::folder:
        return QStringLiteral("folder");
    case Key::tags:
        break;
    }
    return QStringLiteral("tags");
}

std::optional<ExportPreset> ExportPreset::fromRawValue(const QString &rawValue)
{
    // The lookup goes through allCases(), so a kind left out of that list could not be read back
    // from its raw value.
    for (const ExportPreset preset : allCases()) {
        if (preset.rawValue() == rawValue)
            return preset;
    }
    return std::nullopt;
}

const QList<ExportPreset> &ExportPreset::allCases()
{
    static const QList<ExportPreset> cases{obsidian, iaWriter, bear, drafts, antinote, customFolder};
    return cases;
}

QString ExportPreset::rawValue() const { return QString::fromLatin1(presetInfo[m_kind].rawValue); }

QString ExportPreset::displayName() const { return QString::fromLatin1(presetInfo[m_kind].displayName); }

QString ExportPreset::iconName() const { return QString::fromLatin1(presetInfo[m_kind].iconName); }

QList<ExportFieldDescriptor> ExportPreset::fields() const
{
    using Key = ExportFieldDescriptor::Key;
    switch (m_kind) {
    case obsidian:
        return {{Key::vault, QStringLiteral("Vault"), QStringLiteral("Vault name (default: last opened)")},
                {Key::folder, QStringLiteral("Folder"), QStringLiteral("Folder path (e.g. Notes/Inbox)")}};
    case iaWriter:
        return {{Key::folder, QStringLiteral("Path"), QStringLiteral("Library path (e.g. /Locations/iCloud)")}};
    case bear:
        return {{Key::tags, QStringLiteral("Tags"), QStringLiteral("Tags, comma-separated (e.g. work, notes)")}};
    case drafts:
        return {{Key::tags, QStringLiteral("Tags"), QStringLiteral("Tags, comma-separated (e.g. work, imported)")}};
    case antinote:
    case customFolder:
        break;
    }
    return {};
}

std::optional<QString> ExportPreset::urlTemplate(const std::optional<QString> &vaultText,
                                                 const std::optional<QString> &folderText,
                                                 const std::optional<QString> &tagsText) const
{
    // A field of blanks becomes none here, so the branches below need no test for empty values.
    const std::optional<QString> vault = ExportText::nonEmptyTrimmed(vaultText);
    const std::optional<QString> folder = ExportText::nonEmptyTrimmed(folderText);
    const std::optional<QString> tags = ExportText::nonEmptyTrimmed(tagsText);
    switch (m_kind) {
    case obsidian: {
        QString url = QStringLiteral("obsidian://new?");
        if (vault)
            url += QStringLiteral("vault=") + ExportText::queryValue(*vault) + QLatin1Char('&');
        if (folder)
            url += QStringLiteral("file=") + ExportText::queryValue(withoutTrailingSlash(*folder))
                + QStringLiteral("/{title}");
        else
            url += QStringLiteral("name={title}");
        return url + QStringLiteral("&content={content}&overwrite&silent");
    }
    case iaWriter: {
        QString url = QStringLiteral("ia-writer://new?");
        if (folder)
            url += QStringLiteral("path=") + ExportText::queryValue(withoutTrailingSlash(*folder))
                + QStringLiteral("/{title}.md&");
        else
            url += QStringLiteral("path=/{title}.md&");
        return url + QStringLiteral("text={content}&new-window=true");
    }
    case bear: {
        QString url = QStringLiteral("bear://x-callback-url/create?title={title}&text={content}");
        if (tags)
            url += QStringLiteral("&tags=") + ExportText::queryValue(*tags);
        return url + QStringLiteral("&open_note=no");
    }
    case drafts: {
        QString url = QStringLiteral("drafts://x-callback-url/create?text={content}");
        if (tags) {
            // Drafts gets one "tag" item per tag, where Bear gets the whole list as one value.
            // Skipping empty parts does not catch a part made of blanks, hence the test after
            // trimming: "work, , notes" gives "&tag=work&tag=notes".
            for (const QString &piece : tags->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringView tag = ExportText::trimmedHorizontally(piece);
                if (!tag.isEmpty())
                    url += QStringLiteral("&tag=") + ExportText::queryValue(tag.toString());
            }
        }
        return url;
    }
    case antinote:
        // The encoded pieces are "# " before the title and two line breaks after it, which makes
        // the title a Markdown heading above the text.
        return QStringLiteral("antinote://x-callback-url/createNote?content=%23%20{title}%0A%0A{content}");
    case customFolder:
        break;
    }
    return std::nullopt;
}

} // namespace tessaly
