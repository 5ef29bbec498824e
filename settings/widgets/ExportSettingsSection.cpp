/*
 * Builds the export settings and keeps them in step with an ExportSettingsModel. The user's
 * choices and typing go to the model, and its changed signal leads back to refresh, which sets
 * every control from the model's state. Code that moves the picker blocks its signals, so that
 * showing a state is not taken for a new choice. The text fields are rebuilt when the preset
 * changes and otherwise updated in place. The theme is kept by address, so it must stay alive
 * until setTheme supplies another.
 */
#include "ExportSettingsSection.h"

#include "FolderChooser.h"

#include "chrome/DrawnTextLabel.h"
#include "chrome/PlainToolTip.h"
#include "documents/PreviewStyle.h"
#include "settings/StorageFolderEvents.h"
#include "settings/widgets/SettingsSection.h"
#include "settings/widgets/SettingsToggle.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace tessaly {

namespace {

// Serves both as the icon label's fixed size and as the size the symbol is drawn at, so the two
// change together.
constexpr int hintSymbolSize = 12;
constexpr int fieldLabelSpacing = 8;

QColor systemBlue(bool dark) { return dark ? QColor(10, 132, 255) : QColor(0, 122, 255); }
QColor systemOrange(bool dark) { return dark ? QColor(255, 159, 10) : QColor(255, 149, 0); }

QIcon symbolIcon(const QString &name, const QColor &color)
{
    return QIcon(QPixmap::fromImage(PreviewStyle::symbol(name, color, 14, 2.0)));
}

} // namespace

// m_fieldsLayout is built on m_fields, so the header has to declare m_fields first: members are
// initialised in the order of their declaration, not of this list.
ExportSettingsSection::ExportSettingsSection(Settings &settings, const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_model(settings)
    , m_theme(&theme)
    , m_picker(new QComboBox)
    , m_folderRow(new QWidget)
    , m_folderLabel(new DrawnTextLabel)
    , m_chooseButton(new QPushButton(QStringLiteral("Choose…")))
    , m_fields(new QWidget)
    , m_fieldsLayout(new QVBoxLayout(m_fields))
    , m_mediaSwitch(new SettingsToggle(QStringLiteral("Include media in export"), std::nullopt, theme))
    , m_hintRow(new QWidget)
    , m_hintIcon(new QLabel)
    , m_hintText(new QLabel)
{
    // The section may not be in a window yet. The chooser keeps just a guarded pointer to it and
    // opens the dialog when the model asks.
    m_model.setFolderChooser(FolderChooser::forWindow(this));

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *pickerRow = new QHBoxLayout;
    auto *pickerLabel = new QLabel(QStringLiteral("Export to"));
    pickerRow->addWidget(pickerLabel);
    pickerRow->addStretch(1);
    m_picker->setAccessibleName(QStringLiteral("Export to"));
    pickerLabel->setBuddy(m_picker);
    pickerRow->addWidget(m_picker);
    layout->addLayout(pickerRow);

    auto *folderLayout = new QHBoxLayout(m_folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    // A folder's path, and hints that may name one: shown as written.
    m_folderLabel->setElideMode(Qt::ElideMiddle);
    m_hintText->setTextFormat(Qt::PlainText);
    m_folderLabel->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    m_folderLabel->setAccessibleName(QStringLiteral("Export folder"));
    m_folderLabel->setMinimumWidth(40);
    // Ignoring the width hint keeps a long path from widening the settings; the label takes the
    // space that is left, down to 40 pixels, and shortens the path in the middle.
    m_folderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderLayout->addWidget(m_folderLabel, 1, Qt::AlignVCenter);
    m_chooseButton->setAccessibleName(QStringLiteral("Choose…"));
    folderLayout->addWidget(m_chooseButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_folderRow);

    m_fieldsLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldsLayout->setSpacing(8);
    layout->addWidget(m_fields);

    m_mediaSwitch->setFont(TextStyles::font(TextStyles::TextStyle::callout));
    layout->addWidget(m_mediaSwitch);

    auto *hintLayout = new QHBoxLayout(m_hintRow);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(8);
    m_hintIcon->setFixedSize(hintSymbolSize, hintSymbolSize);
    hintLayout->addWidget(m_hintIcon, 0, Qt::AlignTop);
    m_hintText->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    m_hintText->setWordWrap(true);
    hintLayout->addWidget(m_hintText, 1, Qt::AlignTop);
    layout->addWidget(m_hintRow);

    m_section = new SettingsSection(QStringLiteral("Export Destination"), content, nullptr, theme);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_section);
    // Given more height than it needs, the section keeps to the top.
    outer->addStretch(1);

    // Entry 0 stands for no preset, and Qt reports -1 when nothing is selected; both clear the
    // choice. The presets follow, so index 3 picks allCases()[2]. The fallback value applies if
    // the index lies past the list.
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index <= 0)
            m_model.setSelectedPreset(std::nullopt);
        else
            m_model.setSelectedPreset(ExportPreset::allCases().value(index - 1, ExportPreset::obsidian));
    });
    connect(m_chooseButton, &QPushButton::clicked, &m_model, &ExportSettingsModel::chooseFolder);
    connect(m_mediaSwitch, &SettingsToggle::toggled, &m_model, &ExportSettingsModel::setIncludeMedia);
    connect(&m_model, &ExportSettingsModel::changed, this, &ExportSettingsSection::refresh);
    // The media hint depends on the media folder in use, which every window
    // takes up directly on this news: queued, the hint is read after them.
    connect(&StorageFolderEvents::shared(), &StorageFolderEvents::mediaStorageChanged, this,
            &ExportSettingsSection::refresh, Qt::QueuedConnection);
    // setTheme fills the picker and, through refresh, builds the fields, so it needs the whole
    // layout above. Loading comes after the connections, so that a change it signals reaches
    // refresh.
    setTheme(theme);
    m_model.loadDestination();
}

void ExportSettingsSection::setTheme(const Theme &theme)
{
    m_theme = &theme;
    m_section->setTheme(theme);
    m_mediaSwitch->setTheme(theme);
    {
        // Clearing the list moves the index to -1 and the first entry added moves it to 0.
        // Unblocked, either would reach the handler in the constructor and drop the model's
        // preset.
        const QSignalBlocker blocker(m_picker);
        const int current = m_picker->currentIndex();
        // The icons have the text colour drawn into them, so a new theme needs new entries rather
        // than a new palette.
        m_picker->clear();
        m_picker->addItem(QString::fromLatin1(ExportSettingsModel::noneLabel));
        const QColor symbolColor = TextStyles::primaryText(theme.isDark());
        for (const ExportPreset preset : ExportPreset::allCases())
            m_picker->addItem(symbolIcon(preset.iconName(), symbolColor), preset.displayName());
        // On the first call the picker is empty and current is -1, which becomes 0. The refresh
        // below then selects the entry of the model's preset.
        m_picker->setCurrentIndex(std::max(current, 0));
    }
    // refresh makes new fields only for a new preset, so those that stay need the new style sheet
    // here.
    styleFields();
    refresh();
}

void ExportSettingsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every showing starts from what is stored.
    m_model.loadDestination();
}

bool ExportSettingsSection::eventFilter(QObject *watched, QEvent *event)
{
    // Tells the model which field has the focus. Edits dropped by rebuildFields are no longer in
    // the list, so a late event from one is ignored. The event is passed on in any case, so the
    // edit still takes the focus as usual.
    if (event->type() == QEvent::FocusIn && m_fieldEdits.contains(watched)) {
        m_model.setFocusedField(ExportFieldDescriptor::Key(watched->property("fieldKey").toInt()));
    }
    return QWidget::eventFilter(watched, event);
}

void ExportSettingsSection::updateFolderText()
{
    const std::optional<QString> &path = m_model.resolvedPath();
    const QString text = m_model.folderRowText();
    m_folderLabel->setText(text);
    // The tooltip gives the whole path, which the label may have shortened. Without a path it gets
    // an empty string, while the label still shows the model's row text.
    m_folderLabel->setToolTip(PlainToolTip::text(path.value_or(QString())));
    const bool dark = m_theme->isDark();
    QPalette palette = m_folderLabel->palette();
    // Secondary for a path, tertiary for the placeholder.
    palette.setColor(QPalette::WindowText, TextStyles::withOpacity(TextStyles::primaryText(dark), path ? 0.55 : 0.3));
    m_folderLabel->setPalette(palette);
}

void ExportSettingsSection::styleFields()
{
    const QString style = SettingsSection::fieldStyleSheet(*m_theme);
    for (QLineEdit *edit : m_fieldEdits)
        edit->setStyleSheet(style);
}

// Replaces the text fields by those of the model's preset. The lists are emptied before the new
// rows are made, so refresh, styleFields and eventFilter do not meet an edit that awaits deletion.
void ExportSettingsSection::rebuildFields()
{
    for (QWidget *row : std::as_const(m_fieldRows)) {
        // deleteLater waits for the event loop, so the old row is still in the layout for now;
        // hidden, it takes no space beside the new ones.
        row->hide();
        row->deleteLater();
    }
    m_fieldRows.clear();
    m_fieldEdits.clear();
    m_fieldsPreset = m_model.selectedPreset();
    // Set before the early return: an empty m_fieldsPreset can mean "not built yet" or "built for
    // no preset", and this flag tells them apart.
    m_fieldsBuilt = true;
    if (!m_fieldsPreset)
        return;
    // The labels in one column, as wide as the widest, so the fields line up.
    int labelWidth = 0;
    // Temporary labels measure the texts before any row exists: widths of 60, 85 and 72 give each
    // label 85.
    for (const ExportFieldDescriptor &field : m_fieldsPreset->fields())
        labelWidth = std::max(labelWidth, QLabel(field.label).sizeHint().width());
    for (const ExportFieldDescriptor &field : m_fieldsPreset->fields()) {
        // The field's label before it, as "Export to" stands before the picker.
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(fieldLabelSpacing);
        auto *label = new QLabel(field.label, row);
        auto *edit = new QLineEdit(row);
        label->setBuddy(edit);
        label->setFixedWidth(labelWidth);
        rowLayout->addWidget(label, 0, Qt::AlignVCenter);
        rowLayout->addWidget(edit, 1, Qt::AlignVCenter);
        edit->setPlaceholderText(field.placeholder);
        edit->setAccessibleName(field.label);
        edit->setFrame(false);
        edit->setText(m_model.fieldText(field.key));
        const ExportFieldDescriptor::Key key = field.key;
        // textEdited reports the user's typing but not setText, so refresh can write to the field
        // without sending the text back to the model.
        connect(edit, &QLineEdit::textEdited, &m_model,
                [this, key](const QString &text) { m_model.setFieldText(key, text); });
        connect(edit, &QLineEdit::returnPressed, &m_model, &ExportSettingsModel::submitField);
        edit->installEventFilter(this);
        // The key travels with the edit as an int; eventFilter and refresh cast it back to find
        // the field it belongs to.
        edit->setProperty("fieldKey", int(key));
        m_fieldsLayout->addWidget(row);
        m_fieldRows.push_back(row);
        m_fieldEdits.push_back(edit);
    }
    styleFields();
}

void ExportSettingsSection::refresh()
{
    const std::optional<ExportPreset> preset = m_model.selectedPreset();
    {
        const QSignalBlocker blocker(m_picker);
        // One is added for the leading "none" entry: the preset at position 2 is entry 3. A preset
        // missing from the list gives -1 and so falls on entry 0.
        m_picker->setCurrentIndex(preset ? int(ExportPreset::allCases().indexOf(*preset)) + 1 : 0);
    }
    // Keeping the edits while the preset stays the same preserves focus and caret when a change
    // arrives during typing.
    if (!m_fieldsBuilt || preset != m_fieldsPreset)
        rebuildFields();
    for (QLineEdit *edit : std::as_const(m_fieldEdits)) {
        const auto key = ExportFieldDescriptor::Key(edit->property("fieldKey").toInt());
        const QString text = m_model.fieldText(key);
        // setText moves the caret to the end and clears the undo history, so it is left out when
        // the text already matches, as it does for someone typing in the middle of a field.
        if (edit->text() != text)
            edit->setText(text);
    }
    // Return gives up the focus.
    if (!m_model.focusedField()) {
        for (QLineEdit *edit : std::as_const(m_fieldEdits)) {
            if (edit->hasFocus())
                edit->clearFocus();
        }
    }
    m_folderRow->setVisible(m_model.showsFolderRow());
    updateFolderText();
    m_mediaSwitch->setVisible(m_model.showsIncludeMediaSwitch());
    m_mediaSwitch->setOn(m_model.includeMedia());

    const std::optional<ExportSettingsModel::MediaHint> hint = m_model.mediaHint();
    m_hintRow->setVisible(hint.has_value());
    if (hint) {
        // Both colours are taken from the theme on each refresh, which is how setTheme, ending in
        // a refresh, recolours a hint that is showing.
        const bool dark = m_theme->isDark();
        const QColor color = hint->isWarning ? systemOrange(dark) : systemBlue(dark);
        m_hintIcon->setPixmap(QPixmap::fromImage(PreviewStyle::symbol(hint->symbol, color, hintSymbolSize, 2.0)));
        m_hintText->setText(hint->text);
        QPalette palette = m_hintText->palette();
        palette.setColor(QPalette::WindowText, m_theme->color(Theme::secondary));
        m_hintText->setPalette(palette);
    }
}

} // namespace tessaly

#include "moc_ExportSettingsSection.cpp"
