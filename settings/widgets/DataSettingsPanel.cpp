/*
 * Builds the widgets of a settings tab over a DataSettingsModel and keeps both in step. Input goes
 * to the model through signals and an event filter on the day field; the model's valuesChanged
 * then leads to refresh(), which writes its values into the widgets. The vault, media and export
 * sections work on objects handed to them and get their colours from here. Those take a separate
 * path: a theme change replaces the copy in m_theme, and applyTheme() hands it on.
 */
#include "DataSettingsPanel.h"

#include "MediaStorageSettingsSection.h"
#include "SettingsSection.h"
#include "SettingsToggle.h"
#include "VaultSettingsSection.h"

#include "settings/StorageFolderEvents.h"
#include "settings/widgets/ExportSettingsSection.h"
#include "settings/widgets/FolderChooser.h"
#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

DataSettingsPanel::DataSettingsPanel(Settings &settings, ThemeManager &themes, FolderJobRunner &runner,
                                     QWidget *parent)
    : QWidget(parent)
    , m_model(settings, runner)
    , m_themes(themes)
    , m_theme(themes.currentTheme())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(16);
    layout->addWidget(buildClipboard());
    layout->addWidget(buildTimeToLive());
    m_vault = new VaultSettingsSection(m_model.vault(), m_theme);
    layout->addWidget(m_vault);
    m_media = new MediaStorageSettingsSection(m_model.media(), m_theme);
    layout->addWidget(m_media);
    m_export = new ExportSettingsSection(settings, m_theme);
    layout->addWidget(m_export);
    setFolderChooser(FolderChooser::forWindow(this));

    connect(&m_model.vault(), &VaultSectionModel::vaultChanged, &StorageFolderEvents::shared(),
            &StorageFolderEvents::notifyVaultChanged);
    connect(&m_model.media(), &MediaStorageModel::mediaStorageChanged, &StorageFolderEvents::shared(),
            &StorageFolderEvents::notifyMediaStorageChanged);
    connect(&m_model, &DataSettingsModel::valuesChanged, this, &DataSettingsPanel::refresh);
    connect(&m_themes, &ThemeManager::currentThemeChanged, this, [this] {
        m_theme = m_themes.currentTheme();
        applyTheme();
    });
    applyTheme();
    // applyTheme() sets colours alone, and valuesChanged was connected only just now, so the first
    // values are filled in by a direct call.
    refresh();
}

DataSettingsPanel::~DataSettingsPanel()
{
    // The sections first: they draw the model, which goes with this object.
    m_model.disconnect(this);
    // Left to ~QWidget, the children would be deleted after the member m_model is already gone.
    // The disconnect above comes first so that a signal sent during the deletion cannot run
    // refresh() on deleted widgets.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void DataSettingsPanel::setFolderChooser(const ExportSettingsModel::FolderChooser &chooser)
{
    m_model.vault().setFolderChooser(chooser);
    m_model.media().setFolderChooser(chooser);
}

QWidget *DataSettingsPanel::buildClipboard()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Copy Format"));
    row->addWidget(label);
    row->addStretch(1);
    m_copyFormat = new QComboBox;
    m_copyFormat->setAccessibleName(QStringLiteral("Copy Format"));
    label->setBuddy(m_copyFormat);
    {
        // Filling the picker is no choice of the user's.
        const QSignalBlocker blocker(m_copyFormat);
        for (const DataSettingsModel::CopyFormatOption &option : DataSettingsModel::copyFormatOptions())
            m_copyFormat->addItem(option.title, option.value);
    }
    // The signal activated comes from the user's choice, not from setCurrentIndex() in refresh().
    // It carries the item's index, so the items must stay in the order of copyFormatOptions().
    connect(m_copyFormat, &QComboBox::activated, &m_model, &DataSettingsModel::chooseCopyFormat);
    row->addWidget(m_copyFormat);
    auto *section = new SettingsSection(QStringLiteral("Clipboard"), content, nullptr, m_theme);
    m_sections.push_back(section);
    return section;
}

QWidget *DataSettingsPanel::buildTimeToLive()
{
    auto *content = new QWidget;
    auto *column = SettingsSection::contentColumn(content);
    m_ttlToggle = new SettingsToggle(QStringLiteral("Enable TTL for new notes by default"), std::nullopt, m_theme);
    connect(m_ttlToggle, &SettingsToggle::toggled, &m_model, &DataSettingsModel::setTTLEnabled);
    column->addWidget(m_ttlToggle);

    // A widget of its own, so that refresh() can hide label, field and stepper in one call.
    m_ttlRow = new QWidget;
    auto *row = new QHBoxLayout(m_ttlRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Days until deletion:"));
    row->addWidget(label);
    m_ttlField = new QLineEdit;
    m_ttlField->setAccessibleName(QStringLiteral("Days until deletion"));
    label->setBuddy(m_ttlField);
    m_ttlField->setFixedWidth(48 + 16);
    m_ttlField->setAlignment(Qt::AlignCenter);
    // Whole numbers as the user's locale writes them; the field itself
    // never clamps: only Return does, through the model.
    auto *validator = new QIntValidator(m_ttlField);
    // No range is set, so whole numbers that fit an int pass, negative ones too. Empty text counts
    // as unfinished rather than wrong, so it can stand in the field and reach commitTTLText().
    validator->setLocale(m_model.locale());
    m_ttlField->setValidator(validator);
    // The filter sees Return before the field does. QLineEdit's own returnPressed is held back
    // while the validator finds the text unfinished, as when it is empty.
    m_ttlField->installEventFilter(this);
    row->addWidget(m_ttlField);

    auto *stepper = new QWidget;
    auto *arrows = new QVBoxLayout(stepper);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    m_stepUp = new QToolButton;
    m_stepUp->setArrowType(Qt::UpArrow);
    m_stepUp->setAccessibleName(QStringLiteral("One day more"));
    m_stepDown = new QToolButton;
    m_stepDown->setArrowType(Qt::DownArrow);
    m_stepDown->setAccessibleName(QStringLiteral("One day less"));
    for (QToolButton *button : {m_stepUp, m_stepDown}) {
        button->setFixedSize(18, 12);
        button->setAutoRaise(true);
        arrows->addWidget(button);
    }
    connect(m_stepUp, &QToolButton::clicked, this, [this] { m_model.stepTTL(1); });
    connect(m_stepDown, &QToolButton::clicked, this, [this] { m_model.stepTTL(-1); });
    row->addWidget(stepper);
    row->addStretch(1);
    column->addWidget(m_ttlRow);

    auto *section = new SettingsSection(QStringLiteral("Auto-Delete (TTL)"), content, nullptr, m_theme);
    m_sections.push_back(section);
    return section;
}

void DataSettingsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per panel: the panel is built anew at each selection of the tab.
    if (!m_loaded) {
        // Set before load(), so that a show event arriving while it runs does not load again.
        m_loaded = true;
        m_model.load();
    }
}

bool DataSettingsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ttlField) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Return commits twice: here with true, then clearFocus() sends a FocusOut that
                // passes through this filter and commits the text again with false. By then the
                // field may hold what refresh() wrote after the first commit.
                m_model.commitTTLText(m_ttlField->text(), true);
                m_ttlField->clearFocus();
                // The key ends here and travels on neither to the field nor to its parents.
                // FocusOut is let through, as the field needs it for its own focus handling.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field stores the number as typed.
            m_model.commitTTLText(m_ttlField->text(), false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DataSettingsPanel::refresh()
{
    {
        const QSignalBlocker blocker(m_copyFormat);
        // The value -1 leaves the picker with nothing selected when the model gives no index.
        m_copyFormat->setCurrentIndex(m_model.copyFormatIndex().value_or(-1));
    }
    const bool enabled = m_model.ttlEnabled();
    m_ttlToggle->setOn(enabled);
    m_ttlRow->setVisible(enabled);
    // Replaces whatever stands in the field, text not yet committed included.
    m_ttlField->setText(m_model.ttlText());
}

void DataSettingsPanel::applyTheme()
{
    // m_sections holds the two sections built in this class; the other three have pointers of
    // their own. All must exist by now, since none is checked for null.
    for (SettingsSection *section : std::as_const(m_sections))
        section->setTheme(m_theme);
    m_ttlToggle->setTheme(m_theme);
    m_vault->setTheme(m_theme);
    m_media->setTheme(m_theme);
    m_export->setTheme(m_theme);
    m_ttlField->setStyleSheet(SettingsSection::fieldStyleSheet(m_theme));
}

} // namespace tessaly

#include "moc_DataSettingsPanel.cpp"
