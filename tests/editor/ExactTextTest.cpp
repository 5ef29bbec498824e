#include "editor/ExactText.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(ExactText, ShowsOneStandInPerCharacterTheDocumentWouldNotKeep)
{
    const QString text = QStringLiteral("a\r\nb\rc") + QChar(0x2029) + QChar(0xFDD0) + QChar(0xFDD1)
        + QChar(0x2028) + QChar(0x00A0) + QStringLiteral("\t\n");
    const ExactText::Shown shown = ExactText::shown(text);
    ASSERT_EQ(shown.text.size(), text.size());
    EXPECT_EQ(shown.standIns, (QList<qsizetype>{1, 4, 6, 7, 8}));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (shown.standIns.contains(i)) {
            EXPECT_TRUE(ExactText::isStandIn(shown.text.at(i))) << i;
            EXPECT_EQ(shown.text.at(i), ExactText::standIn(text.at(i))) << i;
        } else {
            EXPECT_EQ(shown.text.at(i), text.at(i)) << i;
        }
    }
    EXPECT_EQ(shown.text.at(4), QChar(0x240D));
}
