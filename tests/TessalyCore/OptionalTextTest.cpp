#include "TessalyCore/OptionalText.h"

#include <gtest/gtest.h>

using namespace tessaly;

// Whatever std::optional<QString> tells of a value, the same value held as
// an OptionalText tells too: whether it is there (an empty text, even one
// given as the null string, is there), its text, comparisons with either
// kind, and the way back.
TEST(OptionalTextTest, ReadsAndComparesAsTheOptionalItWasMadeFrom)
{
    const QList<std::optional<QString>> values{
        std::nullopt, std::optional<QString>(QString()), QString(QLatin1String("")), QStringLiteral("warn"),
        QStringLiteral("Warn")};
    for (const std::optional<QString> &a : values) {
        const OptionalText text(a);
        const QString shown = a ? QStringLiteral("\"%1\"").arg(*a) : QStringLiteral("none");
        EXPECT_EQ(text.has_value(), a.has_value()) << shown.toStdString();
        EXPECT_EQ(bool(text), a.has_value()) << shown.toStdString();
        EXPECT_EQ(text.value_or(QStringLiteral("?")), a.value_or(QStringLiteral("?"))) << shown.toStdString();
        const std::optional<QString> back = text;
        EXPECT_EQ(back, a) << shown.toStdString();
        EXPECT_EQ(text == std::nullopt, !a) << shown.toStdString();
        for (const std::optional<QString> &b : values) {
            EXPECT_EQ(text == OptionalText(b), a == b) << shown.toStdString();
            EXPECT_EQ(text == b, a == b) << shown.toStdString();
            EXPECT_EQ(text != b, a != b) << shown.toStdString();
            if (b) {
                EXPECT_EQ(text == *b, a == *b) << shown.toStdString();
            }
        }
    }
    EXPECT_THROW((void)OptionalText().value(), std::bad_optional_access);
    OptionalText edited(QStringLiteral("x"));
    edited.reset();
    EXPECT_FALSE(edited.has_value());
    edited = QString(QLatin1String(""));
    EXPECT_TRUE(edited.has_value());
    edited = std::nullopt;
    EXPECT_FALSE(edited.has_value());
}
