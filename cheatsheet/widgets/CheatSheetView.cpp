#include "CheatSheetView.h"

#include "CheatSheetExampleBox.h"
#include "CheatSheetPrefixRowView.h"
#include "CheatSheetStyle.h"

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
    CheatSheetStyle::setTextColor(label, style.color(note ? Theme::tertiary : Theme::secondary));
    return label;
}

QWidget *sectionContent(const CheatSheetSection &section, const CheatSheetStyle &style)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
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
    rebuild();
}

void CheatSheetView::setTheme(const Theme &theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    rebuild();
}

void CheatSheetView::rebuild()
{
    const CheatSheetPage &page = m_model.page();
    const bool sameLook = m_page && m_pageTheme == m_theme && m_pageFontSize == page.fontSize
        && m_pageFontFamily == page.fontFamily;
    if (!sameLook) {
        buildPage(page);
        Q_EMIT rebuilt();
        return;
    }

    // The same look: each section takes the widget of an equal one shown
    // before, if there is one; the others are made, the rest go.
    auto *layout = static_cast<QVBoxLayout *>(m_page->layout());
    QList<SettingsSection *> old = m_sections;
    QList<CheatSheetSection> oldShown = m_shown;
    for (SettingsSection *section : std::as_const(old))
        layout->removeWidget(section);
    m_sections.clear();
    m_shown.clear();
    for (const CheatSheetSection &section : page.sections) {
        const qsizetype at = oldShown.indexOf(section);
        SettingsSection *widget = nullptr;
        if (at >= 0) {
            widget = old.takeAt(at);
            oldShown.removeAt(at);
        } else {
            widget = makeSection(section);
        }
        layout->insertWidget(int(m_sections.size()) + 1, widget);
        m_sections.append(widget);
        m_shown.append(section);
    }
    qDeleteAll(old);
    Q_EMIT rebuilt();
}

SettingsSection *CheatSheetView::makeSection(const CheatSheetSection &section) const
{
    const CheatSheetPage &page = m_model.page();
    const CheatSheetStyle style{m_theme, page.fontSize, page.fontFamily};
    return new SettingsSection(section.title, sectionContent(section, style), nullptr, m_theme);
}

void CheatSheetView::buildPage(const CheatSheetPage &page)
{
    const CheatSheetStyle style{m_theme, page.fontSize, page.fontFamily};

    QPalette background = viewport()->palette();
    background.setColor(QPalette::Window, m_theme.color(Theme::renderedBackground));
    viewport()->setPalette(background);
    viewport()->setAutoFillBackground(true);
    ScrollViewConfigurator::install(this, m_theme.color(Theme::scrollbarKnob));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cheatSheetPage"));
    content->setFont(style.bodyFont());
    CheatSheetStyle::setTextColor(content, m_theme.color(Theme::renderedText));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(sectionSpacing);

    m_title = CheatSheetStyle::plainLabel(page.title, TextStyles::font(page.titleSize(), QFont::Bold),
                                          m_theme.color(Theme::renderedText));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("title"));
    layout->addWidget(m_title);

    m_sections.clear();
    m_shown.clear();
    for (const CheatSheetSection &section : page.sections) {
        SettingsSection *view = makeSection(section);
        m_sections.append(view);
        m_shown.append(section);
        layout->addWidget(view);
    }
    layout->addStretch(1);
    // The old page goes with the new one set.
    setWidget(content);
    m_page = content;
    m_pageTheme = m_theme;
    m_pageFontSize = page.fontSize;
    m_pageFontFamily = page.fontFamily;
}

} // namespace tessaly
