#include "FolderPathRow.h"

#include "chrome/PlainToolTip.h"
#include "documents/PreviewStyle.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace tessaly {

FolderPathRow::FolderPathRow(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel)
    , m_label(new QLabel)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_symbol);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(40);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_label, 1);
    setTheme(theme);
}

void FolderPathRow::setPath(const QString &path)
{
    m_path = path;
    m_label->setToolTip(PlainToolTip::text(path));
    m_label->setAccessibleName(path);
    elide();
}

void FolderPathRow::setTheme(const Theme &theme)
{
    const qreal ratio = devicePixelRatioF();
    QPixmap symbol = QPixmap::fromImage(PreviewStyle::symbol(QStringLiteral("folder.fill"), theme.color(Theme::secondary),
                                                             14, ratio));
    symbol.setDevicePixelRatio(ratio);
    m_symbol->setPixmap(symbol);
}

void FolderPathRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

void FolderPathRow::elide()
{
    const int width = std::max(m_label->width(), 40);
    m_label->setText(m_label->fontMetrics().elidedText(m_path, Qt::ElideMiddle, width));
}

} // namespace tessaly

#include "moc_FolderPathRow.cpp"
