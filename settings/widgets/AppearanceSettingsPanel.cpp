/*
 * Ties the tab's controls to m_model in both directions. A user's change calls a setter on the
 * model; the model's changed signal brings refresh, which rewrites the controls from the model's
 * values. Pickers listen to activated, which only user choices emit, and sliders have their
 * signals blocked during refresh, so that showing a value does not write it back. The constructor
 * builds the rows, then sets ranges, then connects, then calls applyTheme, which ends in refresh
 * and so also gives the controls their first values.
 */
#include "AppearanceSettingsPanel.h"

#include "SettingsSection.h"
#include "SettingsToggle.h"
#include "ThemePickerView.h"

#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace tessaly {
namespace {

using Option = AppearanceSettingsModel::Option;

// Rebuilds the picker and selects the first entry whose value equals selected. Separators and
// group titles are not matched; when nothing matches, the index is -1 and the picker shows no
// choice. With a group title followed by entries "A" and "B" and "B" selected, current becomes 2.
void fill(QComboBox *picker, const QList<Option> &options, const QString &selected)
{
    const QSignalBlocker blocker(picker);
    picker->clear();
    int current = -1;
    for (const Option &option : options) {
        if (option.kind == Option::Kind::separator) {
            // A separator takes up a row too, which is why current is worked out from the picker's
            // count.
            picker->insertSeparator(picker->count());
            continue;
        }
        picker->addItem(option.title, option.value);
        if (option.kind == Option::Kind::groupTitle) {
            // A group title names the entries under it and cannot be chosen.
            auto *model = static_cast<QStandardItemModel *>(picker->model());
            QStandardItem *item = model->item(picker->count() - 1);
            item->setFlags(Qt::NoItemFlags);
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            // Drops the value that addItem stored, so the title carries no data that could pass
            // for a font family.
            item->setData(QVariant(), Qt::UserRole);
        } else if (current < 0 && option.value == selected) {
            current = picker->count() - 1;
        }
    }
    picker->setCurrentIndex(current);
}

} // namespace

AppearanceSettingsPanel::AppearanceSettingsPanel(Settings &settings, ThemeManager &themes, FontCatalog &catalog,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_model(settings, catalog)
    , m_themes(themes)
    , m_theme(themes.currentTheme())
    , m_editorFamily(new QComboBox)
    , m_paperStyle(new QComboBox)
    , m_renderedFamily(new QComboBox)
    , m_contentFonts(new SettingsToggle(QStringLiteral("Use content-specific fonts"),
                                        QStringLiteral("Specialized fonts for code, math, timers, and stocks"), m_theme))
    , m_lockButton(new SettingsToggle(QStringLiteral("Show lock button in editor toolbar"), std::nullopt, m_theme))
    , m_picker(new ThemePickerView(themes))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(16);
    // Stacks the parts in one column under a title and records the section in m_sections, which
    // applyTheme walks.
    auto section = [&](const QString &title, std::initializer_list<QWidget *> parts) {
        auto *box = new QWidget;
        auto *boxLayout = SettingsSection::contentColumn(box);
        for (QWidget *part : parts)
            boxLayout->addWidget(part);
        auto *s = new SettingsSection(title, box, nullptr, m_theme);
        m_sections.push_back(s);
        layout->addWidget(s);
    };
    m_editorFamily->setAccessibleName(QStringLiteral("Editor font family"));
    m_renderedFamily->setAccessibleName(QStringLiteral("Rendered font family"));
    m_paperStyle->setAccessibleName(QStringLiteral("Paper style"));
    // sliderRow makes the slider and its value label and assigns them through reference
    // parameters, so the size and opacity members must not be used until these calls have run.
    section(QStringLiteral("Editor Font"), {pickerRow(QStringLiteral("Family:"), m_editorFamily),
                                           sliderRow(QStringLiteral("Size:"), m_editorSize, m_editorSizeText)});
    section(QStringLiteral("Editor Background"), {pickerRow(QStringLiteral("Paper style:"), m_paperStyle)});
    section(QStringLiteral("Rendered Font"),
            {pickerRow(QStringLiteral("Family:"), m_renderedFamily),
             sliderRow(QStringLiteral("Size:"), m_renderedSize, m_renderedSizeText), m_contentFonts});
    section(QStringLiteral("Theme"), {m_picker});
    section(QStringLiteral("Translucency"), {sliderRow(QStringLiteral("Window opacity:"), m_opacity, m_opacityText)});
    section(QStringLiteral("Toolbar"), {m_lockButton});

    for (const auto &style : AppearanceSettingsModel::paperStyles())
        m_paperStyle->addItem(style.title, style.rawValue);
    // Ranges are set before the connections below: a range that excludes the slider's starting
    // value moves it and emits valueChanged, which would otherwise store the minimum as the user's
    // size.
    m_editorSize->setRange(AppearanceSettingsModel::minimumSize, AppearanceSettingsModel::maximumSize);
    m_renderedSize->setRange(AppearanceSettingsModel::minimumSize, AppearanceSettingsModel::maximumSize);
    // The opacity slider counts steps, not percent, so it cannot stop between two steps: were the
    // step 5, position 17 would stand for 85 percent.
    m_opacity->setRange(AppearanceSettingsModel::minimumOpacityPercent / AppearanceSettingsModel::opacityStepPercent,
                        AppearanceSettingsModel::maximumOpacityPercent / AppearanceSettingsModel::opacityStepPercent);

    connect(m_editorFamily, &QComboBox::activated, this,
            [this](int index) { m_model.setEditorFontFamily(m_editorFamily->itemData(index).toString()); });
    connect(m_renderedFamily, &QComboBox::activated, this,
            [this](int index) { m_model.setRenderedFontFamily(m_renderedFamily->itemData(index).toString()); });
    connect(m_paperStyle, &QComboBox::activated, this,
            [this](int index) { m_model.setEditorPaperStyle(m_paperStyle->itemData(index).toString()); });
    connect(m_editorSize, &QSlider::valueChanged, this, [this](int value) { m_model.setEditorFontSize(value); });
    connect(m_renderedSize, &QSlider::valueChanged, this, [this](int value) { m_model.setRenderedFontSize(value); });
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
        m_model.setWindowOpacityPercent(value * AppearanceSettingsModel::opacityStepPercent);
    });
    connect(m_contentFonts, &SettingsToggle::toggled, this, [this](bool on) { m_model.setUseContentSpecificFonts(on); });
    connect(m_lockButton, &SettingsToggle::toggled, this, [this](bool on) { m_model.setShowLockButton(on); });
    connect(&m_model, &AppearanceSettingsModel::changed, this, &AppearanceSettingsPanel::refresh);
    connect(&m_themes, &ThemeManager::currentThemeChanged, this, [this] {
        m_theme = m_themes.currentTheme();
        applyTheme();
    });
    applyTheme();
}

QWidget *AppearanceSettingsPanel::pickerRow(const QString &label, QComboBox *picker)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    layout->addWidget(picker, 1);
    return row;
}

QWidget *AppearanceSettingsPanel::sliderRow(const QString &label, QSlider *&slider, QLabel *&text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    slider = new QSlider(Qt::Horizontal);
    // Drops the colon, so "Window opacity:" gives the name "Window opacity".
    slider->setAccessibleName(label.chopped(1));
    layout->addWidget(slider, 1);
    text = new QLabel;
    // Digits of one width, so the text does not jitter while dragging.
    text->setFont(TextStyles::font(TextStyles::size(TextStyles::TextStyle::body), QFont::Normal, true));
    // The fixed width keeps the slider's length the same when the text grows, as from one digit to
    // two.
    text->setFixedWidth(48);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(text);
    return row;
}

void AppearanceSettingsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asked for on each showing, not in the constructor, so a panel that is made but not shown
    // requests no font load. A changed signal from the model then refills the pickers.
    m_model.scheduleFontLoad();
}

void AppearanceSettingsPanel::refresh()
{
    fill(m_editorFamily, m_model.editorFamilyOptions(), m_model.editorFontFamily());
    fill(m_renderedFamily, m_model.renderedFamilyOptions(), m_model.renderedFontFamily());
    {
        const QSignalBlocker blocker(m_paperStyle);
        // findData gives -1 for a style that is not in the list, which leaves the picker without a
        // selection.
        m_paperStyle->setCurrentIndex(m_paperStyle->findData(m_model.editorPaperStyle()));
    }
    const struct {
        QSlider *slider;
        int position;
    } sliders[] = {
        {m_editorSize, AppearanceSettingsModel::sizePosition(m_model.editorFontSize())},
        {m_renderedSize, AppearanceSettingsModel::sizePosition(m_model.renderedFontSize())},
        {m_opacity, AppearanceSettingsModel::opacityPosition(m_model.windowOpacity())
                        / AppearanceSettingsModel::opacityStepPercent},
    };
    for (const auto &s : sliders) {
        // Unblocked, setValue would emit valueChanged, and the model would be given the slider's
        // whole-number position in place of its own value, which the slider may not show exactly.
        const QSignalBlocker blocker(s.slider);
        s.slider->setValue(s.position);
    }
    // The texts are taken from the model, not from the sliders, whose positions may be coarser
    // than the values.
    m_editorSizeText->setText(AppearanceSettingsModel::sizeText(m_model.editorFontSize()));
    m_renderedSizeText->setText(AppearanceSettingsModel::sizeText(m_model.renderedFontSize()));
    m_opacityText->setText(AppearanceSettingsModel::opacityText(m_model.windowOpacity()));
    m_contentFonts->setOn(m_model.useContentSpecificFonts());
    m_lockButton->setOn(m_model.showLockButton());
}

// Needs the sections, toggles and sliders to exist, so the constructor calls it last.
void AppearanceSettingsPanel::applyTheme()
{
    for (SettingsSection *section : std::as_const(m_sections))
        section->setTheme(m_theme);
    m_contentFonts->setTheme(m_theme);
    m_lockButton->setTheme(m_theme);
    for (QSlider *slider : {m_editorSize, m_renderedSize, m_opacity}) {
        QPalette palette = slider->palette();
        palette.setColor(QPalette::Highlight, m_theme.color(Theme::secondary));
        slider->setPalette(palette);
    }
    refresh();
}

} // namespace tessaly

#include "moc_AppearanceSettingsPanel.cpp"
