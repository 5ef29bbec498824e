/*
 * Keeps an editable copy of the export destination in memory and turns it into the stored record.
 * loadDestination fills the members from the settings, setFieldText changes them in memory, and
 * saveDestination sends them through buildDestination and store. The folder bookmark has no member
 * of its own: each save reads it back from the stored record and carries it into the new one.
 * Setters given the value they already hold return before storing or emitting anything.
 */
#include "ExportSettingsModel.h"

#include "media/MediaLibrary.h"
#include "platform/FolderBookmark.h"
#include "platform/Settings.h"

#include <QPointer>

namespace tessaly {

namespace {

// Text left empty is recorded as absent, so the record and the URL template built from it agree on
// which fields were filled in.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// The settings are held by reference and must outlive the model. The media check is a function run
// on each mediaHint call, so a folder put in use later is noticed without telling the model.
ExportSettingsModel::ExportSettingsModel(Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_externalMediaInUse([] { return !activeExternalMediaURL().isEmpty(); })
{
}

QString ExportSettingsModel::fieldText(ExportFieldDescriptor::Key key) const
{
    switch (key) {
    case ExportFieldDescriptor::Key::vault:
        return m_vault;
    case ExportFieldDescriptor::Key::folder:
        return m_folder;
    case ExportFieldDescriptor::Key::tags:
        // Tags leave the switch for the return below it, which gives the function a result on
        // every path.
        break;
    }
    return m_tags;
}

std::optional<ExportDestination> ExportSettingsModel::storedDestination() const
{
    return ExportDestination::saved(m_settings);
}

void ExportSettingsModel::store(const QByteArray &data)
{
    m_settings.setData(QString(ExportDestination::settingsKey), data);
}

void ExportSettingsModel::clearFields()
{
    m_vault.clear();
    m_folder.clear();
    m_tags.clear();
    m_includeMedia = false;
    m_resolvedPath.reset();
}

// The reverse of nonEmpty: absent values become empty text. The path is replaced only when the
// bookmark resolves, otherwise the previous one stays, which is why loadDestination runs
// clearFields first.
void ExportSettingsModel::takeFields(const ExportDestination &destination)
{
    m_vault = destination.vault.value_or(QString());
    m_folder = destination.folder.value_or(QString());
    m_tags = destination.tags.value_or(QString());
    m_includeMedia = destination.includeMedia;
    if (destination.folderBookmark) {
        if (std::optional<QString> path = FolderBookmark::resolve(*destination.folderBookmark))
            m_resolvedPath = *std::move(path);
    }
}

void ExportSettingsModel::loadDestination()
{
    // The section starts from what is stored each time it is shown, as if
    // its state were new: nothing is written here.
    const std::optional<ExportDestination> stored = storedDestination();
    // A missing record and one whose id matches no preset both give no preset. The fields then
    // stay empty, and an unrecognised record stays in the settings until something else is stored.
    const std::optional<ExportPreset> preset = stored ? ExportPreset::fromRawValue(stored->id) : std::nullopt;
    clearFields();
    m_focusedField.reset();
    m_selectedPreset = preset;
    if (preset)
        takeFields(*stored);
    Q_EMIT changed();
}

void ExportSettingsModel::setSelectedPreset(const std::optional<ExportPreset> &preset)
{
    if (preset == m_selectedPreset)
        return;
    // Set before presetChanged, which emits changed itself: a listener reading selectedPreset must
    // already see the new choice.
    m_selectedPreset = preset;
    presetChanged(preset);
    Q_EMIT changed();
}

void ExportSettingsModel::presetChanged(const std::optional<ExportPreset> &preset)
{
    if (!preset) {
        // Storing empty data drops the bookmark with the rest of the record, so a preset picked
        // after this starts without a folder.
        store(QByteArray());
        clearFields();
        Q_EMIT changed();
        return;
    }
    const std::optional<ExportDestination> stored = storedDestination();
    if (!stored || stored->id != preset->rawValue()) {
        // The stored folder survives in the new record, though the row shows
        // no folder until the section is shown again.
        clearFields();
        // The fields were just emptied, so the new record holds no vault, folder or tags, and
        // includes media only for Bear.
        saveDestination(preset);
    } else {
        takeFields(*stored);
    }
    Q_EMIT changed();
}

ExportDestination ExportSettingsModel::buildDestination(ExportPreset preset,
                                                        const std::optional<QByteArray> &bookmark) const
{
    ExportDestination destination;
    destination.id = preset.rawValue();
    destination.displayName = preset.displayName();
    destination.transport = preset.isFolder() ? QStringLiteral("folder") : QStringLiteral("urlScheme");
    destination.format = QStringLiteral("markdown");
    destination.folderBookmark = bookmark;
    destination.vault = nonEmpty(m_vault);
    destination.folder = nonEmpty(m_folder);
    destination.tags = nonEmpty(m_tags);
    // Takes the values already passed through nonEmpty, so the fields above must be set first.
    // With vault "Work" and the other two empty, the template is built from "Work", none and none.
    destination.urlSchemeTemplate = preset.urlTemplate(destination.vault, destination.folder, destination.tags);
    destination.fileExtension = QStringLiteral("md");
    // Bear's hint promises the images, so its exports always carry them.
    destination.includeMedia = preset == ExportPreset::bear || m_includeMedia;
    return destination;
}

void ExportSettingsModel::saveDestination(const std::optional<ExportPreset> &preset)
{
    // With no preset given and none selected nothing is stored, so a change of the media switch
    // then lives in memory only.
    const std::optional<ExportPreset> target = preset ? preset : m_selectedPreset;
    if (!target)
        return;
    const std::optional<ExportDestination> stored = storedDestination();
    // The whole record is replaced, so the bookmark has to be carried over here; otherwise Return
    // in a text field would forget the chosen folder.
    store(buildDestination(*target, stored ? stored->folderBookmark : std::nullopt).toJson());
}

void ExportSettingsModel::setFieldText(ExportFieldDescriptor::Key key, const QString &text)
{
    QString &field = key == ExportFieldDescriptor::Key::vault    ? m_vault
                     : key == ExportFieldDescriptor::Key::folder ? m_folder
                                                                 : m_tags;
    if (field == text)
        return;
    field = text;
    Q_EMIT changed();
}

void ExportSettingsModel::setFocusedField(const std::optional<ExportFieldDescriptor::Key> &key)
{
    if (key == m_focusedField)
        return;
    m_focusedField = key;
    Q_EMIT changed();
}

void ExportSettingsModel::setIncludeMedia(bool on)
{
    if (on == m_includeMedia)
        return;
    m_includeMedia = on;
    // Builds the record from all the fields, so text typed but not yet submitted is stored along
    // with the switch.
    saveDestination();
    Q_EMIT changed();
}

void ExportSettingsModel::submitField()
{
    saveDestination();
    m_focusedField.reset();
    Q_EMIT changed();
}

void ExportSettingsModel::chooseFolder()
{
    const std::optional<ExportPreset> preset = m_selectedPreset;
    if (!preset || !m_chooseFolder)
        return;
    // The chooser answers later, when the model may already be destroyed; the guarded pointer is
    // then null and the answer is dropped.
    QPointer<ExportSettingsModel> self(this);
    m_chooseFolder([self, preset](std::optional<ChosenFolder> chosen) {
        if (!self || !chosen || chosen->bookmarkData.isEmpty())
            return;
        // Stored directly because saveDestination would put the old bookmark back. A cancelled
        // choice or an empty bookmark has already returned, leaving the previous folder in place.
        self->store(self->buildDestination(*preset, chosen->bookmarkData).toJson());
        self->m_resolvedPath = chosen->path;
        Q_EMIT self->changed();
    });
}

bool ExportSettingsModel::showsIncludeMediaSwitch() const { return m_selectedPreset == ExportPreset::iaWriter; }

bool ExportSettingsModel::showsFolderRow() const { return m_selectedPreset == ExportPreset::customFolder; }

std::optional<ExportSettingsModel::MediaHint> ExportSettingsModel::mediaHint() const
{
    if (!m_selectedPreset)
        return std::nullopt;
    const QString info = QStringLiteral("info.circle.fill");
    switch (*m_selectedPreset) {
    case ExportPreset::iaWriter:
        if (!m_includeMedia)
            return std::nullopt;
        return MediaHint{false, info,
                         QStringLiteral("Set your media storage folder to the root of your iA Writer library so "
                                        "image paths resolve correctly.")};
    case ExportPreset::bear:
        return MediaHint{false, info,
                         QStringLiteral("Images are sent individually to Bear in document order. Images over 3 MB "
                                        "are skipped.")};
    default:
        break;
    }
    // Reached by presets other than iA Writer and Bear. An unset function counts as no external
    // folder, so the warning is shown.
    if (m_externalMediaInUse && m_externalMediaInUse())
        return std::nullopt;
    return MediaHint{true, QStringLiteral("exclamationmark.triangle.fill"),
                     QStringLiteral("Media files stored internally are not accessible to ")
                         + m_selectedPreset->displayName()
                         + QStringLiteral(". Choose an external media folder in Media Storage above to include media "
                                          "in exports.")};
}

} // namespace tessaly

#include "moc_ExportSettingsModel.cpp"
