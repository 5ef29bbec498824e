/*
 * Shows an entry that opens and closes, with the button's checked state as the sole record of
 * whether it is open. A click and setExpanded both change that state; the toggled signal then
 * turns the arrow and calls showExpanded, which makes the text label on first use and afterwards
 * only shows or hides it. setTheme keeps the secondary colour in m_secondary, because the label
 * may be made long after the theme was set.
 */
#include "AcknowledgementRow.h"

#include "chrome/PointingHandCursor.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {
namespace {

// Button texts take "&" as a mnemonic mark.
QString buttonText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A licence runs to over 100 KB of text; measuring it wrapped takes about a
// tenth of a second, and a layout pass asks for the same width several
// times. The text never changes, so each width's height is measured once
// (again after a font change).
class LicenceText : public QLabel {
public:
    explicit LicenceText(const QString &text) : QLabel(text) {}

    int heightForWidth(int width) const override
    {
        // A layout that asks for width 400 three times measures once and reads the hash twice.
        const auto it = m_heights.constFind(width);
        if (it != m_heights.cend())
            return *it;
        const int height = QLabel::heightForWidth(width);
        m_heights.insert(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // Cleared before the base class handles the event, so that a height asked for from then on
        // is measured afresh.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    // Mutable because heightForWidth is const and fills it.
    mutable QHash<int, int> m_heights;
};

} // namespace

AcknowledgementRow::AcknowledgementRow(const QString &title, const QString &licenseName, const QString &text,
                                       const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_disclosure(disclosureButton(title, title, TextStyles::font(TextStyles::TextStyle::body, QFont::Medium)))
    , m_license(new QLabel(licenseName))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(m_disclosure, 0, Qt::AlignVCenter);
    m_license->setTextFormat(Qt::PlainText);
    m_license->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    header->addWidget(m_license, 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout->addLayout(header);
    connect(m_disclosure, &QToolButton::toggled, this, &AcknowledgementRow::showExpanded);
    setTheme(theme);
}

bool AcknowledgementRow::isExpanded() const { return m_disclosure->isChecked(); }

// The button emits toggled only when its state changes, so setting the current value again does
// nothing.
void AcknowledgementRow::setExpanded(bool expanded) { m_disclosure->setChecked(expanded); }

void AcknowledgementRow::showExpanded(bool expanded)
{
    if (expanded && !m_textLabel) {
        m_textLabel = new LicenceText(m_text);
        // The height cache is emptied only by font and style changes, so wrapping and margins are
        // set before the label joins the layout and is measured; changing them later would leave
        // stale heights.
        m_textLabel->setTextFormat(Qt::PlainText);
        m_textLabel->setWordWrap(true);
        m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_textLabel->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        m_textLabel->setContentsMargins(0, 4, 0, 0);
        layout()->addWidget(m_textLabel);
        QPalette palette = m_textLabel->palette();
        palette.setColor(QPalette::WindowText, m_secondary);
        m_textLabel->setPalette(palette);
    }
    if (m_textLabel)
        m_textLabel->setVisible(expanded);
}

QToolButton *AcknowledgementRow::disclosureButton(const QString &text, const QString &accessibleName, const QFont &font)
{
    // Made without a parent; the widget whose layout it is added to takes ownership.
    auto *button = new QToolButton;
    // "A & B" is set as "A && B" and drawn as "A & B"; the accessible name is passed on unchanged.
    button->setText(buttonText(text));
    button->setAccessibleName(accessibleName);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setArrowType(Qt::RightArrow);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(font);
    PointingHandCursor::apply(button);
    // The button is also the connection's context, so the lambda cannot run after it is destroyed.
    connect(button, &QToolButton::toggled, button,
            [button](bool open) { button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
    return button;
}

// HexArgb keeps the alpha, so half-transparent black becomes "#80000000" and stays see-through.
void AcknowledgementRow::styleDisclosure(QToolButton *button, const QColor &text)
{
    // A disclosure, not a push button: no panel when open or pressed.
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0px; color: %1; }")
            .arg(text.name(QColor::HexArgb)));
}

void AcknowledgementRow::setTheme(const Theme &theme)
{
    m_secondary = theme.color(Theme::secondary);
    styleDisclosure(m_disclosure, theme.color(Theme::editorText));
    // A text label not made yet is skipped; showExpanded gives it m_secondary when it makes it.
    for (QLabel *label : {m_license, m_textLabel}) {
        if (!label)
            continue;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, m_secondary);
        label->setPalette(p);
    }
}

} // namespace tessaly

#include "moc_AcknowledgementRow.cpp"
