/*
 * Builds a form whose controls send each edit straight to the settings model and read the model's
 * current edit back when they are shown. Two paths bring the state to the screen: refresh() pushes
 * text, fonts and palettes into the labels and fields, while the painted buttons and the preview
 * card ask the model each time they are drawn. The handlers here don't refresh the form
 * themselves, so refresh() has to be called after a model change. When the model has no edit,
 * refresh() leaves the widgets as they were.
 */
#include "CalloutInlineEditor.h"

#include "PaintedButton.h"
#include "PrefixLineEdit.h"

#include "chrome/DrawnTextField.h"
#include "chrome/DrawnTextLabel.h"
#include "documents/PreviewStyle.h"
#include "settings/MarkupSettingsModel.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include "TessalyCore/CalloutColorPalette.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessaly {
namespace {

const QString sampleText = QStringLiteral("This is how your callout will look with actual content. Formatting and "
                                          "color update live as you change settings above.");

// The layout comes back without a parent. The caller must add it to another layout or set it on a
// widget, which then owns it.
QVBoxLayout *group(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    Q_UNUSED(owner);
    return layout;
}

} // namespace

CalloutInlineEditor::CalloutInlineEditor(MarkupSettingsModel &model, const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
    , m_prefixGroup(new QWidget)
    , m_prefix(new PrefixLineEdit(PrefixLineEdit::Style::plain))
    , m_name(new DrawnTextField)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(12);

    // Identity: prefix and name.
    auto *identity = new QHBoxLayout;
    identity->setSpacing(12);
    auto *prefixLayout = group(this, 2);
    prefixLayout->addWidget(caption(QStringLiteral("Prefix")));
    prefixLayout->addWidget(m_prefix);
    m_prefixGroup->setLayout(prefixLayout);
    m_prefix->setAccessibleName(QStringLiteral("Callout prefix"));
    identity->addWidget(m_prefixGroup);
    auto *nameLayout = group(this, 2);
    nameLayout->addWidget(caption(QStringLiteral("Name")));
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(QStringLiteral("Callout name"));
    m_name->setFrame(false);
    nameLayout->addWidget(m_name);
    identity->addLayout(nameLayout, 1);
    layout->addLayout(identity);
    connect(m_prefix, &PrefixLineEdit::edited, this, [this](const QString &text) { m_model.setEditPrefix(text); });
    connect(m_name, &DrawnTextField::textEdited, this, [this](const QString &text) { m_model.setEditName(text); });

    // Colours.
    auto *colors = group(this, 4);
    colors->addWidget(caption(QStringLiteral("Color")));
    auto *swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(6);
    for (const CalloutColorPalette::Entry &entry : CalloutColorPalette::entries()) {
        // The painter and the click handler run long after the loop has ended, so both capture
        // their own copy of the id.
        const QString id = entry.id;
        auto *swatch = new PaintedButton(QSize(21, 21), [this, id](QPainter &p, const QRectF &r) {
            const auto edit = m_model.edit();
            const QColor base = PreviewStyle::calloutBase(id, m_theme.isDark());
            // In a 21 by 21 rectangle the circle is 18 wide, 1.5 in from the edge. The selection
            // ring is drawn 0.75 in with a pen 1.5 wide, so it covers 0 to 1.5: it meets the
            // circle without covering it and isn't cut off at the button's edge.
            const QRectF circle = r.adjusted(1.5, 1.5, -1.5, -1.5);
            p.setPen(Qt::NoPen);
            p.setBrush(base);
            p.drawEllipse(circle);
            if (edit && edit->color == id) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(m_theme.color(Theme::renderedText), 1.5));
                p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
            }
        });
        swatch->setAccessibleName(entry.name);
        swatch->setToolTip(entry.name);
        connect(swatch, &QAbstractButton::clicked, this, [this, id] { m_model.setEditColor(id); });
        m_swatches.push_back(swatch);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch();
    colors->addLayout(swatchRow);
    layout->addLayout(colors);

    // Icons: two rows of sixteen.
    auto *icons = group(this, 4);
    icons->addWidget(caption(QStringLiteral("Icon")));
    auto *grid = new QGridLayout;
    grid->setSpacing(3);
    const QStringList &choices = MarkupSettingsModel::calloutIconChoices();
    for (int i = 0; i < choices.size(); ++i) {
        const QString name = choices.at(i);
        auto *cell = new PaintedButton(QSize(22, 22), [this, name](QPainter &p, const QRectF &r) {
            const auto edit = m_model.edit();
            const bool selected = edit && edit->icon == name;
            // The base colour shows in the selected cell alone, as its tint and symbol colour.
            // Without an edit no cell counts as selected, so all symbols use the tertiary colour.
            const QColor base = PreviewStyle::calloutBase(edit ? edit->color : QString(), m_theme.isDark());
            if (selected) {
                QPainterPath path;
                path.addRoundedRect(r, 4, 4);
                p.fillPath(path, TextStyles::withOpacity(base, 0.12));
            }
            const QImage image =
                PreviewStyle::symbol(name, selected ? base : m_theme.color(Theme::tertiary), 11, p.device()->devicePixelRatioF());
            // The symbol is requested at the device's pixel ratio, so centring needs its size in
            // layout units. An image 22 pixels wide at ratio 2 counts as 11 and starts at 11 - 5.5
            // = 5.5 in a cell 22 wide.
            const QSizeF size = image.deviceIndependentSize();
            p.drawImage(QPointF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2), image);
        });
        cell->setAccessibleName(name);
        cell->setToolTip(name);
        connect(cell, &QAbstractButton::clicked, this, [this, name] { m_model.setEditIcon(name); });
        m_icons.push_back(cell);
        // Index 17 lands in row 1, column 1, the second cell of the second row.
        grid->addWidget(cell, i / 16, i % 16);
    }
    // Column 16 is one past the last cell column and stays empty. It takes up the spare width,
    // which keeps the cells packed to the left.
    grid->setColumnStretch(16, 1);
    icons->addLayout(grid);
    layout->addLayout(icons);

    // Style.
    auto *style = group(this, 4);
    style->addWidget(caption(QStringLiteral("Style")));
    auto *styleRow = new QHBoxLayout;
    styleRow->setSpacing(6);
    // Returns the painter for one of the two letter buttons. The flag is captured by value because
    // the parameter is gone by the time the button is drawn. The "I" is slanted in both states;
    // being on shows in the tint, the bold weight and the stronger colour.
    auto letter = [this](bool isItalicButton) {
        return [this, isItalicButton](QPainter &p, const QRectF &r) {
            const auto edit = m_model.edit();
            const bool on = edit && (isItalicButton ? edit->italic : edit->bold);
            if (on) {
                QPainterPath path;
                path.addRoundedRect(r, 4, 4);
                p.fillPath(path, TextStyles::withOpacity(m_theme.color(Theme::renderedText), 0.08));
            }
            QFont font = TextStyles::font(12, on ? QFont::Bold : QFont::Normal);
            font.setItalic(isItalicButton);
            p.setFont(font);
            p.setPen(m_theme.color(on ? Theme::renderedText : Theme::tertiary));
            p.drawText(r, Qt::AlignCenter, isItalicButton ? QStringLiteral("I") : QStringLiteral("B"));
        };
    };
    m_bold = new PaintedButton(QSize(24, 24), letter(false));
    m_bold->setAccessibleName(QStringLiteral("Bold"));
    m_italic = new PaintedButton(QSize(24, 24), letter(true));
    m_italic->setAccessibleName(QStringLiteral("Italic"));
    // The new value is the opposite of the model's value at the time of the click, not of anything
    // kept in the button. Without an edit the click does nothing.
    connect(m_bold, &QAbstractButton::clicked, this, [this] {
        if (const auto edit = m_model.edit())
            m_model.setEditBold(!edit->bold);
    });
    connect(m_italic, &QAbstractButton::clicked, this, [this] {
        if (const auto edit = m_model.edit())
            m_model.setEditItalic(!edit->italic);
    });
    styleRow->addWidget(m_bold);
    styleRow->addWidget(m_italic);
    styleRow->addStretch();
    style->addLayout(styleRow);
    layout->addLayout(style);

    // Preview card.
    auto *previewGroup = group(this, 4);
    previewGroup->addWidget(caption(QStringLiteral("Preview")));
    // The card widget holds the preview's contents and margins; its coloured background is drawn
    // by this form's paintEvent().
    m_preview = new QWidget;
    auto *card = new QVBoxLayout(m_preview);
    card->setContentsMargins(12, 8, 12, 8);
    card->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    m_previewIcon = new QLabel;
    m_previewTitle = new DrawnTextLabel;
    // The name as it is being typed.
    m_previewTitle->setTextFormat(Qt::PlainText);
    m_previewTitle->setFont(TextStyles::font(TextStyles::TextStyle::subheadline, QFont::Medium));
    header->addWidget(m_previewIcon);
    header->addWidget(m_previewTitle, 1);
    card->addLayout(header);
    m_previewBody = new QLabel(sampleText);
    m_previewBody->setWordWrap(true);
    card->addWidget(m_previewBody);
    previewGroup->addWidget(m_preview);
    layout->addLayout(previewGroup);

    // This must come last, since refresh() touches the widgets created in all the sections above.
    refresh(theme);
}

// Each caption is also kept in m_captions, so that refresh() can recolour them together when the
// theme changes.
QLabel *CalloutInlineEditor::caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    m_captions.push_back(label);
    return label;
}

void CalloutInlineEditor::refresh(const Theme &theme)
{
    // The theme is stored before the early return because the painters read m_theme whenever they
    // are drawn, even when there is no edit.
    m_theme = theme;
    const auto edit = m_model.edit();
    if (!edit)
        return;
    const QColor secondary = theme.color(Theme::secondary);
    for (QLabel *label : std::as_const(m_captions)) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondary);
        label->setPalette(palette);
    }
    m_prefixGroup->setVisible(m_model.editHasPrefix());
    m_prefix->showText(edit->prefix);
    m_prefix->setError(edit->prefixError);
    m_prefix->setFill(TextStyles::withOpacity(secondary, 0.08));
    // Text that already matches is left alone, so a refresh caused by typing in this field doesn't
    // set its text again under the user's cursor.
    if (m_name->text() != edit->name)
        m_name->setText(edit->name);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::Base, TextStyles::withOpacity(secondary, 0.08));
    namePalette.setColor(QPalette::Text, theme.color(Theme::editorText));
    m_name->setPalette(namePalette);

    const QColor base = PreviewStyle::calloutBase(edit->color, theme.isDark());
    m_previewIcon->setPixmap(QPixmap::fromImage(PreviewStyle::symbol(
        edit->icon, base, TextStyles::size(TextStyles::TextStyle::caption) + 2, devicePixelRatioF())));
    // An empty name gives the preview the title "Callout", while the name field itself stays empty
    // and shows its placeholder.
    m_previewTitle->setText(edit->name.isEmpty() ? QStringLiteral("Callout") : edit->name);
    QPalette titlePalette = m_previewTitle->palette();
    titlePalette.setColor(QPalette::WindowText, base);
    m_previewTitle->setPalette(titlePalette);
    QFont body = TextStyles::font(TextStyles::TextStyle::subheadline, edit->bold ? QFont::Medium : QFont::Normal);
    body.setItalic(edit->italic);
    m_previewBody->setFont(body);
    QPalette bodyPalette = m_previewBody->palette();
    bodyPalette.setColor(QPalette::WindowText, theme.color(Theme::editorText));
    m_previewBody->setPalette(bodyPalette);
    // The painted buttons hold no copy of the selection, so a changed colour, icon or style shows
    // on them only after a repaint. All are updated because the previously selected one has to
    // lose its mark too.
    for (PaintedButton *button : m_swatches)
        button->update();
    for (PaintedButton *button : m_icons)
        button->update();
    m_bold->update();
    m_italic->update();
    update();
}

void CalloutInlineEditor::paintEvent(QPaintEvent *)
{
    const auto edit = m_model.edit();
    if (!edit)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The nested layouts make m_preview a direct child of this form, so its geometry is already in
    // the coordinates used here. Moving it into another container widget would shift the
    // background away from the card. A parent is painted before its children, which puts the fill
    // behind the icon and text.
    path.addRoundedRect(QRectF(m_preview->geometry()), 4, 4);
    p.fillPath(path, TextStyles::toQColor(CalloutColorPalette::backgroundColor(edit->color, m_theme.isDark())));
}

} // namespace tessaly

#include "moc_CalloutInlineEditor.cpp"
