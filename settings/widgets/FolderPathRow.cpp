/*
 * Lays out a folder symbol and a path on one line; setPath fills in the text, and setTheme draws
 * the symbol anew in the theme's colour.
 */
#include "FolderPathRow.h"

#include "chrome/DrawnTextLabel.h"
#include "chrome/PlainToolTip.h"
#include "documents/PreviewStyle.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QLabel>


namespace tessaly {

FolderPathRow::FolderPathRow(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel)
    , m_label(new DrawnTextLabel)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_symbol);
    m_label->setElideMode(Qt::ElideMiddle);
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
    m_label->setText(path);
}

void FolderPathRow::setTheme(const Theme &theme)
{
    // The symbol is drawn for the screen's pixel ratio and marked with it, so at ratio 2 it is
    // sharper, not twice as large. The ratio is read just here: another screen's ratio counts from
    // the next setTheme.
    const qreal ratio = devicePixelRatioF();
    QPixmap symbol = QPixmap::fromImage(PreviewStyle::symbol(QStringLiteral("folder.fill"), theme.color(Theme::secondary),
                                                             14, ratio));
    symbol.setDevicePixelRatio(ratio);
    m_symbol->setPixmap(symbol);
}

} // namespace tessaly

#include "moc_FolderPathRow.cpp"
