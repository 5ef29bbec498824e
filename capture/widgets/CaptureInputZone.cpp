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
    , m_waiting(new QLabel(waitingText, this))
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
    // "Captured!" in the callout font, both in the success colour; a
    // refusal tints the field in the failure colour instead.
    m_flash->setObjectName(QStringLiteral("captureSuccess"));
    m_flash->setAttribute(Qt::WA_StyledBackground);
    m_flash->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *stack = new QVBoxLayout(m_flash);
    stack->setContentsMargins(8, 4, 8, 4);
    stack->setSpacing(6);
    m_successSymbol->setAlignment(Qt::AlignCenter);
    m_successText->setTextFormat(Qt::PlainText);
    m_successText->setFont(TextStyles::font(TextStyles::TextStyle::callout));
    m_successText->setAlignment(Qt::AlignCenter);
    m_successText->setWordWrap(true);
    styleFlash(false);
    stack->addStretch();
    stack->addWidget(m_successSymbol);
    stack->addWidget(m_successText);
    stack->addStretch();
    m_flash->hide();

    m_waiting->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    QPalette waitingPalette = m_waiting->palette();
    waitingPalette.setColor(QPalette::WindowText, m_theme.color(Theme::secondary));
    m_waiting->setPalette(waitingPalette);
    m_waiting->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_waiting->setVisible(m_service.waitingPlaces() > 0);

    connect(m_edit, &QPlainTextEdit::textChanged, this, &CaptureInputZone::takeUserEdit);
    connect(m_edit, &CaptureInputEdit::submitRequested, this, [this] { m_service.submitInput(); });
    connect(&m_service, &QuickCaptureService::inputTextChanged, this, &CaptureInputZone::showServiceText);
    connect(&m_service, &QuickCaptureService::dropSuccessCountChanged, this, &CaptureInputZone::showCaptureSuccess);
    connect(&m_service, &QuickCaptureService::captureRefused, this, &CaptureInputZone::showRefusal);
    connect(&m_service, &QuickCaptureService::waitingPlacesChanged, this, [this](int count) {
        m_waiting->setVisible(count > 0);
        placeWaiting();
    });
}

void CaptureInputZone::styleFlash(bool refusal)
{
    const QColor colour = m_theme.color(refusal ? Theme::completionFailure : Theme::completionSuccess);
    // A refusal's sentence is read, not glanced at: in the text colour,
    // which the failure colour's tint keeps legible (the failure colour on
    // it is under 3:1 in the light themes). The text's colour goes in the
    // same sheet: a sheet set again on the flash polishes its labels anew,
    // over a palette set on them.
    const QColor textColour = refusal ? m_theme.color(Theme::editorText) : colour;
    m_flash->setStyleSheet(
        QStringLiteral("#captureSuccess { background: %1; border-radius: 8px; } #captureSuccess QLabel { color: %2; }")
            .arg(TextStyles::withOpacity(colour, 0.15).name(QColor::HexArgb), textColour.name(QColor::HexArgb)));
    m_successSymbol->setPixmap(QPixmap::fromImage(PreviewStyle::symbol(
        refusal ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"), colour,
        TextStyles::size(refusal ? TextStyles::TextStyle::body : TextStyles::TextStyle::title2),
        qApp->devicePixelRatio())));
    // A refusal's sentence takes up to three lines of the 80-pixel field:
    // in the caption size, without the symbol.
    m_successSymbol->setVisible(!refusal);
    m_successText->setFont(
        TextStyles::font(refusal ? TextStyles::TextStyle::caption : TextStyles::TextStyle::callout));
}

void CaptureInputZone::placeWaiting()
{
    m_waiting->adjustSize();
    m_waiting->move(width() - m_waiting->width() - 8, height() - m_waiting->height() - 4);
    m_waiting->raise();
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
    if (m_showRefusal) {
        // The success replaces the refusal at once.
        setShowSuccess(false);
        m_showRefusal = false;
    }
    styleFlash(false);
    m_successText->setText(capturedText);
    setShowSuccess(true);
    resetFlashAfterDelay(this, m_flashDurationMs, [this] {
        // A refusal shown since keeps its own time.
        if (!m_showRefusal)
            setShowSuccess(false);
    });
}

void CaptureInputZone::showRefusal(const QString &why)
{
    setShowSuccess(false);
    m_showRefusal = true;
    styleFlash(true);
    m_successText->setText(why);
    setShowSuccess(true);
    const quint64 refusal = ++m_refusalSerial;
    resetFlashAfterDelay(this, refusalDurationMs, [this, refusal] {
        // A later refusal keeps its own time.
        if (!m_showRefusal || refusal != m_refusalSerial)
            return;
        m_showRefusal = false;
        setShowSuccess(false);
    });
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
    placeWaiting();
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
        pen.setColor(m_theme.color(m_showRefusal ? Theme::completionFailure : Theme::completionSuccess));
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
