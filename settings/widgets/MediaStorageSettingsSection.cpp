/*
 * Builds the media storage controls once and from then on only shows, hides, enables and fills
 * them from the model. A press goes straight to a MediaStorageModel slot and changes nothing here;
 * the model answers with stateChanged, and refresh() reads the whole state again. The external and
 * internal boxes take turns, as do the clear button and its confirmation. The model is held by
 * reference and must outlive the widget. The constructor calls setTheme() and refresh() last,
 * since both reach into widgets made before them.
 */
#include "MediaStorageSettingsSection.h"

#include "FolderPathRow.h"
#include "JobProgressRow.h"
#include "SettingsSection.h"

#include "chrome/AnimatedValue.h"
#include "chrome/PointingHandCursor.h"
#include "documents/PreviewStyle.h"
#include "settings/MediaStorageModel.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

MediaStorageSettingsSection::MediaStorageSettingsSection(MediaStorageModel &model, const Theme &theme,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_externalBox(new QWidget)
    , m_pathRow(new FolderPathRow(theme))
    , m_useInternal(new QPushButton(QStringLiteral("Use Internal Storage")))
    , m_change(new QPushButton(QStringLiteral("Change Folder…")))
    , m_clear(new QPushButton(QStringLiteral("Clear Internal Storage")))
    , m_confirm(new QPushButton(QStringLiteral("Are you sure?")))
    , m_internalBox(new QWidget)
    , m_note(new QLabel(internalNote))
    , m_choose(new QPushButton(QStringLiteral("Choose External Folder…")))
    , m_progress(new JobProgressRow(theme))
    , m_result(new QLabel)
    , m_confirmFade(new AnimatedValue(1.0, this))
{
    // These widgets are created without a parent; the layouts they are added to give them one, so
    // the order of the addWidget calls is also the order on screen.
    auto *content = new QWidget;
    auto *column = SettingsSection::contentColumn(content);

    auto *external = SettingsSection::contentColumn(m_externalBox);
    external->addWidget(m_pathRow);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_useInternal);
    buttons->addWidget(m_change);
    buttons->addStretch(1);
    external->addLayout(buttons);
    // The two buttons are neighbours in the column and refresh() shows one of them at a time. A
    // hidden widget takes no room in a layout, so the confirmation appears exactly where the clear
    // button stood.
    for (QPushButton *plain : {m_clear, m_confirm}) {
        plain->setFlat(true);
        plain->setFont(TextStyles::font(TextStyles::TextStyle::subheadline));
        PointingHandCursor::apply(plain);
        external->addWidget(plain, 0, Qt::AlignLeft);
    }
    column->addWidget(m_externalBox);

    auto *internal = SettingsSection::contentColumn(m_internalBox);
    m_note->setWordWrap(true);
    internal->addWidget(m_note);
    internal->addWidget(m_choose, 0, Qt::AlignLeft);
    column->addWidget(m_internalBox);

    column->addWidget(m_progress);
    // Plain text keeps a result that contains characters such as "<" from being read as rich text.
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_result->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    column->addWidget(m_result);

    m_section = new SettingsSection(QStringLiteral("Media Storage"), content, nullptr, theme);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_section);

    // The model's slots are connected directly, so no state is kept here between a press and the
    // stateChanged that follows it.
    connect(m_choose, &QPushButton::clicked, &m_model, &MediaStorageModel::chooseExternalFolder);
    connect(m_useInternal, &QPushButton::clicked, &m_model, &MediaStorageModel::useInternalStorage);
    connect(m_change, &QPushButton::clicked, &m_model, &MediaStorageModel::changeFolder);
    connect(m_clear, &QPushButton::clicked, &m_model, &MediaStorageModel::requestClear);
    connect(m_confirm, &QPushButton::clicked, &m_model, &MediaStorageModel::confirmClear);
    // "Are you sure?" fades in where the clear button was.
    auto *confirmOpacity = new QGraphicsOpacityEffect(m_confirm);
    // The button owns the effect. It is enabled only for the length of a fade: while disabled the
    // button paints directly, not through an offscreen pixmap, and settled switches it off again
    // at the end.
    m_confirm->setGraphicsEffect(confirmOpacity);
    connect(m_confirmFade, &AnimatedValue::valueChanged, confirmOpacity, &QGraphicsOpacityEffect::setOpacity);
    connect(m_confirmFade, &AnimatedValue::settled, confirmOpacity,
            [confirmOpacity] { confirmOpacity->setEnabled(false); });
    confirmOpacity->setEnabled(false);
    connect(&m_model, &MediaStorageModel::stateChanged, this, &MediaStorageSettingsSection::refresh);
    setTheme(theme);
    refresh();
}

// Recolours in place and leaves text and visibility alone, so it can run at any time after the
// constructor has made m_section.
void MediaStorageSettingsSection::setTheme(const Theme &theme)
{
    m_section->setTheme(theme);
    m_pathRow->setTheme(theme);
    m_progress->setTheme(theme);
    const QColor secondary = theme.color(Theme::secondary);
    // The list type is spelled out because labels and a button have no common pointer type to
    // deduce. Labels draw with WindowText and buttons with ButtonText, so setting both roles
    // serves all three.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_note, m_result, m_clear}) {
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, secondary);
        p.setColor(QPalette::ButtonText, secondary);
        widget->setPalette(p);
    }
    QPalette red = m_confirm->palette();
    red.setColor(QPalette::ButtonText, TextStyles::systemRed(theme.isDark()));
    m_confirm->setPalette(red);
    const qreal ratio = devicePixelRatioF();
    QPixmap symbol = QPixmap::fromImage(PreviewStyle::symbol(QStringLiteral("xmark.circle"), secondary, 14, ratio));
    // Without the ratio the pixmap would count its device pixels as logical ones: 28 pixels at
    // ratio 2 must measure 14.
    symbol.setDevicePixelRatio(ratio);
    m_clear->setIcon(QIcon(symbol));
}

// Rests at 1.0, the value the fade starts with and returns to, even while the button is hidden.
double MediaStorageSettingsSection::confirmOpacity() const { return m_confirmFade->value(); }

void MediaStorageSettingsSection::refresh()
{
    const bool external = m_model.isExternalActive();
    const bool enabled = m_model.jobsEnabled();
    m_externalBox->setVisible(external);
    m_internalBox->setVisible(!external);
    m_pathRow->setPath(m_model.externalPath());
    m_useInternal->setEnabled(enabled);
    m_change->setEnabled(enabled);
    m_clear->setEnabled(enabled);
    m_choose->setEnabled(enabled);
    const bool confirming = m_model.isConfirmingClear();
    // Fades only on the change from hidden to shown, and only when the section itself is on
    // screen. A refresh during confirmation therefore does not restart it, and a section built or
    // updated while hidden shows the button at full opacity. The check must come before
    // setVisible() below, which would make it false; setting the opacity to 0 first also keeps the
    // button from flashing before the fade.
    if (confirming && !m_confirm->isVisibleTo(this) && isVisible()) {
        auto *effect = static_cast<QGraphicsOpacityEffect *>(m_confirm->graphicsEffect());
        m_confirmFade->setValue(0.0);
        effect->setOpacity(0.0);
        effect->setEnabled(true);
        m_confirmFade->animateTo(1.0, confirmFadeMs, AnimatedValue::easeInOut());
    }
    m_clear->setVisible(!confirming);
    m_confirm->setVisible(confirming);
    // Not while a job runs: it may still be copying the files to clear.
    m_confirm->setEnabled(enabled);
    m_progress->setVisible(m_model.isCopying());
    m_progress->setText(m_model.progressMessage());
    // Without a result the line is hidden and its text emptied, so an old message cannot reappear.
    m_result->setVisible(m_model.result().has_value());
    m_result->setText(m_model.result().value_or(QString()));
}

} // namespace tessaly

#include "moc_MediaStorageSettingsSection.cpp"
