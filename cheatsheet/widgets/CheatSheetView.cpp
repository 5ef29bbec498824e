/*
 * Draws the model's page as a column of section widgets and keeps it in step with page and theme
 * changes. Both kinds of change end in rebuild, which makes a new page widget when the font family
 * or size differs, and otherwise recolours in place if the theme changed and then matches the old
 * sections against the new ones. m_sections and m_shown run in parallel, so an index found in one
 * is used in the other. Both buildPage and restyle go through applyTheme, which records the theme
 * the shown page is coloured in.
 */
#include "CheatSheetView.h"

#include "CheatSheetExampleBox.h"
#include "CheatSheetPrefixRowView.h"
#include "CheatSheetStyle.h"
#include "CheatSheetThemeHook.h"

#include "chrome/ScrollViewConfigurator.h"
#include "CheatSheetLabel.h"
#include "settings/widgets/SettingsSection.h"
#include "themes/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

namespace {

QWidget *sentence(const CheatSheetText &text, const CheatSheetStyle &style)
{
    auto *label = new CheatSheetLabel;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(style.sentenceHtml(text));
    label->setAccessibleName(text.text());
    const bool note = text.style == CheatSheetText::Style::note;
    label->setObjectName(note ? QStringLiteral("note") : QStringLiteral("description"));
    label->setFont(note ? TextStyles::font(TextStyles::TextStyle::caption) : style.bodyFont());
    CheatSheetStyle::themeTextColor(label, style, CheatSheetStyle::paint(note ? Theme::tertiary : Theme::secondary));
    // The prefixes' colours are in the text.
    CheatSheetThemeHook::attach(label, style, [label, text](const CheatSheetStyle &now) {
        // The lambda keeps its own copy of text, since the hook outlives the section the sentence
        // was made from.
        label->setRecolouredText(now.sentenceHtml(text));
    });
    return label;
}

QWidget *sectionContent(const CheatSheetSection &section, const CheatSheetStyle &style)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // The space a text asks for above or below comes on top of this: with spacing 6 and spaceAbove
    // 4, the gap to the widget before it is 10 pixels.
    layout->setSpacing(section.spacing);
    for (const CheatSheetElement &element : section.elements) {
        switch (element.kind) {
        case CheatSheetElement::Kind::text:
            if (element.text.spaceAbove > 0)
                layout->addSpacing(element.text.spaceAbove);
            layout->addWidget(sentence(element.text, style));
            if (element.text.spaceBelow > 0)
                layout->addSpacing(element.text.spaceBelow);
            break;
        case CheatSheetElement::Kind::prefixRow:
            layout->addWidget(new CheatSheetPrefixRowView(element.prefixRow, style));
            break;
        case CheatSheetElement::Kind::example:
            layout->addWidget(new CheatSheetExampleBox(element.example, style));
            break;
        }
    }
    return content;
}

} // namespace

CheatSheetView::CheatSheetView(Settings &settings, const PrefixMapping &mapping, const Theme &theme, QWidget *parent)
    : QScrollArea(parent)
    , m_model(settings, mapping)
    , m_theme(theme)
    , m_pageTheme(theme)
{
    setObjectName(QStringLiteral("cheatSheet"));
    setAccessibleName(QStringLiteral("Cheat Sheet"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&m_model, &CheatSheetModel::pageChanged, this, &CheatSheetView::rebuild);
    // m_page is still null here, so this first call takes the buildPage path.
    rebuild();
}

void CheatSheetView::setTheme(const Theme &theme)
{
    if (theme == m_theme)
        return;
    // m_pageTheme keeps the old theme for now; the difference tells rebuild that a recolour is
    // due.
    m_theme = theme;
    rebuild();
}

void CheatSheetView::rebuild()
{
    const CheatSheetPage &page = m_model.page();
    // The stored size is a plain copy of an earlier page's value, so comparing the doubles exactly
    // is enough.
    const bool sameFont = m_page && m_pageFontSize == page.fontSize && m_pageFontFamily == page.fontFamily;
    if (!sameFont) {
        buildPage(page);
        Q_EMIT rebuilt();
        return;
    }
    // Another theme only recolours what is shown: the texts keep their
    // layout.
    if (!(m_pageTheme == m_theme))
        restyle();

    // Each section takes the widget of an equal one shown before, if there
    // is one; the others are made, the rest go.
    auto *layout = static_cast<QVBoxLayout *>(m_page->layout());
    // The old widgets leave the layout but stay alive as children of the page. Only the title and
    // the closing stretch remain in the layout, ready for the sections to go between them.
    QList<SettingsSection *> old = m_sections;
    QList<CheatSheetSection> oldShown = m_shown;
    for (SettingsSection *section : std::as_const(old))
        layout->removeWidget(section);
    m_sections.clear();
    m_shown.clear();
    for (const CheatSheetSection &section : page.sections) {
        // A match is taken out of both lists at the same index, so two equal sections never share
        // one widget. With A, B, C shown and A, C, D wanted, A and C are reused, D is made, and B
        // is left over to be deleted below.
        const qsizetype at = oldShown.indexOf(section);
        SettingsSection *widget = nullptr;
        if (at >= 0) {
            widget = old.takeAt(at);
            oldShown.removeAt(at);
        } else {
            widget = makeSection(section);
        }
        // The title has index 0, so the first section goes in at 1 and the second at 2, which
        // keeps the stretch last.
        layout->insertWidget(int(m_sections.size()) + 1, widget);
        m_sections.append(widget);
        m_shown.append(section);
    }
    qDeleteAll(old);
    Q_EMIT rebuilt();
}

CheatSheetStyle CheatSheetView::style() const
{
    const CheatSheetPage &page = m_model.page();
    return {m_theme, page.fontSize, page.fontFamily};
}

void CheatSheetView::applyTheme()
{
    QPalette background = viewport()->palette();
    background.setColor(QPalette::Window, m_theme.color(Theme::renderedBackground));
    viewport()->setPalette(background);
    // Without this the viewport would not fill itself with the palette's Window colour.
    viewport()->setAutoFillBackground(true);
    ScrollViewConfigurator::install(this, m_theme.color(Theme::scrollbarKnob));
    m_pageTheme = m_theme;
}

void CheatSheetView::restyle()
{
    applyTheme();
    // Hidden while recoloured: one repaint when done.
    m_page->setUpdatesEnabled(false);
    for (SettingsSection *section : std::as_const(m_sections))
        section->setTheme(m_theme);
    // Sections take the theme through setTheme above; the title, the sentences and the page's own
    // text colour are reached here, because the search from m_page also finds hooks attached to
    // m_page itself.
    CheatSheetThemeHook::restyle(m_page, style());
    m_page->setUpdatesEnabled(true);
}

SettingsSection *CheatSheetView::makeSection(const CheatSheetSection &section) const
{
    return new SettingsSection(section.title, sectionContent(section, style()), nullptr, m_theme);
}

void CheatSheetView::buildPage(const CheatSheetPage &page)
{
    const CheatSheetStyle style = this->style();
    applyTheme();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cheatSheetPage"));
    content->setFont(style.bodyFont());
    CheatSheetStyle::themeTextColor(content, style, CheatSheetStyle::paint(Theme::renderedText));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(sectionSpacing);

    m_title = CheatSheetStyle::plainLabel(page.title, TextStyles::font(page.titleSize(), QFont::Bold), style,
                                          CheatSheetStyle::paint(Theme::renderedText));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("title"));
    layout->addWidget(m_title);

    // Only the pointers are dropped here. The old section widgets still belong to the old page and
    // are deleted with it by setWidget.
    m_sections.clear();
    m_shown.clear();
    for (const CheatSheetSection &section : page.sections) {
        SettingsSection *view = makeSection(section);
        m_sections.append(view);
        m_shown.append(section);
        layout->addWidget(view);
    }
    // Takes up the spare height, so a short page stays at the top instead of spreading its
    // sections out.
    layout->addStretch(1);
    // The old page goes with the new one set.
    setWidget(content);
    m_page = content;
    m_pageFontSize = page.fontSize;
    m_pageFontFamily = page.fontFamily;
}

} // namespace tessaly

#include "moc_CheatSheetView.cpp"
