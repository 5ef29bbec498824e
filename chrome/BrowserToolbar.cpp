/*
 * Fills a bottom toolbar strip in two steps: the constructor places the left group, and addButtons
 * later appends the pane's buttons to the same row. Clicks on the two built-in buttons go out as
 * signals, while other buttons run the callback they were made with.
 */
#include "BrowserToolbar.h"

#include "TintedCard.h"
#include "ToolbarPill.h"

#include "themes/Theme.h"

#include <QHBoxLayout>

namespace tessaly {

namespace {

QHBoxLayout *group(const QList<QWidget *> &buttons)
{
    auto *box = new QHBoxLayout;
    box->setSpacing(6);
    for (QWidget *button : buttons)
        box->addWidget(button);
    return box;
}

} // namespace

BrowserToolbar::BrowserToolbar(const QString &closeSymbol, const QString &closeHelp, QWidget *parent)
    : QWidget(parent)
{
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(12, 0, 12, 8);
    m_pill = new ToolbarPill(this);
    box->addWidget(m_pill);
    // The groups bring their own 6 pixel gaps, and the stretches separate them.
    m_pill->row()->setSpacing(0);
    TintedCard *settings = button(QStringLiteral("gearshape"), tr("Settings"), [this] { Q_EMIT settingsClicked(); });
    m_close = button(closeSymbol, closeHelp, [this] { Q_EMIT closeClicked(); });
    m_close->setActive(true);
    m_pill->row()->addLayout(group({settings, m_close}));
}

TintedCard *BrowserToolbar::button(const QString &symbol, const QString &help, std::function<void()> action)
{
    TintedCard *card = TintedCard::toolbarButton(symbol, help, m_pill);
    connect(card, &TintedCard::clicked, this, std::move(action));
    return card;
}

void BrowserToolbar::addButtons(const QList<QWidget *> &middle, QWidget *trailing)
{
    QHBoxLayout *row = m_pill->row();
    // The two stretches share the free width equally, so the middle group is centred between its
    // neighbours, not on the pill: with 60 pixels on the left and 28 on the right, it sits 16
    // pixels right of the row's centre.
    row->addStretch(1);
    row->addLayout(group(middle));
    row->addStretch(1);
    row->addWidget(trailing);
}

void BrowserToolbar::setTheme(const Theme &theme)
{
    m_pill->setTheme(theme);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme.color(ThemeRoles::editorBackground));
    setPalette(colors);
}

} // namespace tessaly

#include "moc_BrowserToolbar.cpp"
