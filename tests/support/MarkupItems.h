#pragma once

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"
#include "TessalyCore/ProcessedItem.h"

#include <QList>
#include <QSet>
#include <QString>

namespace tessaly::test {

// A note's items as the parsers give them under the default prefixes, with
// no item type disabled.
inline QList<ProcessedItem> processedItems(const QString &note)
{
    const QSet<ItemType> none;
    return BlockParser().process(MarkupParser(PrefixMapping::defaults()).parse(note, none, false), none, false);
}

} // namespace tessaly::test
