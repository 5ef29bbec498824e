/*
 * Keeps each callback in a QObject child of its widget, so restyle needs no registry: it searches
 * root's object tree, and a deleted widget takes its callback along.
 */
#include "CheatSheetThemeHook.h"

#include <QWidget>

namespace tessaly {

CheatSheetThemeHook::CheatSheetThemeHook(QWidget *widget, Apply apply) : QObject(widget), m_apply(std::move(apply))
{
}

void CheatSheetThemeHook::attach(QWidget *widget, const CheatSheetStyle &style, Apply apply)
{
    // Has to run before the move below, after which apply can't be relied on.
    apply(style);
    new CheatSheetThemeHook(widget, std::move(apply));
}

void CheatSheetThemeHook::restyle(const QWidget *root, const CheatSheetStyle &style)
{
    for (const CheatSheetThemeHook *hook : root->findChildren<CheatSheetThemeHook *>())
        hook->m_apply(style);
}

} // namespace tessaly

#include "moc_CheatSheetThemeHook.cpp"
