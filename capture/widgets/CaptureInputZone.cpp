#include "CaptureInputZone.h"

#include "CaptureInputEdit.h"

#include "capture/QuickCaptureService.h"
#include "chrome/FlashReset.h"
#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr qreal cornerRadius = 8;

bool reduceMotion()
{
    return !QApplication::isEffectEnabled(Qt::UI_General);
}

} // namespace

CaptureInputZone::CaptureInputZone(QuickCaptureService &service, const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_theme(theme)
    , m_edit(new CaptureInputEdit(this))
    , m_flash(new QWidget(this))
    , m_successSymbol(new QLabel(m_flash))
    , m_successText(new QLabel(capturedText, m_flash))
{
    setFixedHeight(zoneHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_edit);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
    m_edit->setFont(TextStyles::font(14));
    m_edit->setPlainText(m_service.inputText());

    // The confirmation: the filled check mark in the title-2 size over
    // "Captured!" in the callout font, both in the success colour.
    const QColor success = m_theme.color(Theme::completionSuccess);
    m_flash->setObjectName(QStringLiteral("captureSuccess"));
    m_flash->setAttribute(Qt::WA_StyledBackground);
    m_flash->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_flash->setStyleSheet(QStringLiteral("#captureSuccess { background: %1; border-radius: 8px; }")
                               .arg(TextStyles::withOpacity(success, 0.15).name(QColor::HexArgb)));
    auto *stack = new QVBoxLayout(m_flash);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    m_successSymbol->setPixmap(QPixmap::fromImage(PreviewStyle::symbol(
        QStringLiteral("checkmark.circle.fill"), success, TextStyles::size(TextStyles::TextStyle::title2),
        qApp->devicePixelRatio())));
    m_successSymbol->setAlignment(Qt::AlignCenter);
    m_successText->setFont(TextStyles::font(TextStyles::TextStyle::callout));
    m_successText->setAlignment(Qt::AlignCenter);
    QPalette textPalette = m_successText->palette();
    textPalette.setColor(QPalette::WindowText, success);
    m_successText->setPalette(textPalette);
    stack->addStretch();
    stack->addWidget(m_successSymbol);
    stack->addWidget(m_successText);
    stack->addStretch();
    m_flash->hide();

    connect(m_edit, &QPlainTextEdit::textChanged, this, &CaptureInputZone::takeUserEdit);
    connect(m_edit, &CaptureInputEdit::submitRequested, this, [this] { m_service.submitInput(); });
    connect(&m_service, &QuickCaptureService::inputTextChanged, this, &CaptureInputZone::showServiceText);
    connect(&m_service, &QuickCaptureService::dropSuccessCountChanged, this, &CaptureInputZone::showCaptureSuccess);
}

CaptureInputZone::~CaptureInputZone()
{
    // Pending resets clear the flash as they go, which needs the field:
    // they go first, before the children.
    qDeleteAll(findChildren<FlashReset *>(Qt::FindDirectChildrenOnly));
}

void CaptureInputZone::focusInput()
{
    if (window()->isVisible())
        m_edit->setFocus(Qt::OtherFocusReason);
}

void CaptureInputZone::takeUserEdit()
{
    if (m_programmatic)
        return;
    m_updatingFromUser = true;
    m_service.setInputText(m_edit->toPlainText());
    m_updatingFromUser = false;
}

void CaptureInputZone::showServiceText(const QString &text)
{
    if (m_updatingFromUser || m_edit->toPlainText() == text)
        return;
    m_programmatic = true;
    m_edit->setPlainText(text);
    m_programmatic = false;
}

void CaptureInputZone::showCaptureSuccess()
{
    setShowSuccess(true);
    resetFlashAfterDelay(this, m_flashDurationMs, [this] { setShowSuccess(false); });
}

void CaptureInputZone::setShowSuccess(bool show)
{
    if (show == m_showSuccess)
        return;
    m_showSuccess = show;
    m_edit->setPlaceholderHidden(show);
    m_flash->setGeometry(rect());
    m_flash->setVisible(show);
    if (show && !reduceMotion()) {
        auto *effect = new QGraphicsOpacityEffect(m_flash);
        m_flash->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(150);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::InQuad);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_flash->setGraphicsEffect(nullptr);
    }
    update();
}

void CaptureInputZone::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_flash->setGeometry(rect());
}

void CaptureInputZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    QPen pen;
    pen.setWidthF(1.5);
    pen.setMiterLimit(10);
    if (m_showSuccess) {
        pen.setColor(m_theme.color(Theme::completionSuccess));
    } else {
        pen.setColor(TextStyles::withOpacity(m_theme.color(Theme::secondary), 0.3));
        // 6 on, 4 off, in units of the pen's width.
        pen.setDashPattern({6 / 1.5, 4 / 1.5});
    }
    painter.setPen(pen);
    painter.drawPath(shape);
}

} // namespace tessaly

#include "moc_CaptureInputZone.cpp"
