#include "chrome/WrappedTextLabel.h"
#include "tests/chrome/WrappedWords.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

struct Format {
    const char *name;
    Qt::TextFormat format;
    QString text;
};

// A label beside a fixed symbol in a row, as the views use it. The size
// policy is set again after construction, which is what made wrapped labels
// lose their height for a width.
class WrappedTextLabelInRow : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override
    {
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(symbolSpacing);
        auto *symbol = new QWidget;
        symbol->setFixedSize(symbolSide, symbolSide);
        layout->addWidget(symbol, 0, Qt::AlignTop);
        label = new WrappedTextLabel;
        label->setTextFormat(GetParam().format);
        label->setText(GetParam().text);
        QFont font = label->font();
        font.setPixelSize(15);
        label->setFont(font);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(label, 1, Qt::AlignTop);
        // Shown (offscreen), so that a resize lays the row out at once.
        row.show();
    }

    static constexpr int symbolSide = 15;
    static constexpr int symbolSpacing = 6;
    QWidget row;
    WrappedTextLabel *label = nullptr;
};

TEST_P(WrappedTextLabelInRow, IsAsTallAsItsLinesAtTheWidthItGets)
{
    ASSERT_TRUE(row.hasHeightForWidth());
    const qreal fullWidth = WrappedWords::width(label->font());
    // Wide enough for one line with room to spare, then a little over a half
    // and a little over a third of it: two and three lines.
    for (const auto &[fraction, lines] : {std::pair{1.3, 1}, std::pair{0.62, 2}, std::pair{0.42, 3}}) {
        SCOPED_TRACE(fraction);
        const int textWidth = int(fullWidth * fraction);
        ASSERT_EQ(WrappedWords::linesAt(label->font(), textWidth), lines);
        const int rowWidth = textWidth + symbolSide + symbolSpacing;
        EXPECT_EQ(row.heightForWidth(rowWidth), WrappedWords::heightOf(label->font(), lines));
        row.resize(rowWidth, row.heightForWidth(rowWidth));
        EXPECT_EQ(label->width(), textWidth);
        EXPECT_EQ(label->height(), WrappedWords::heightOf(label->font(), lines));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WrappedTextLabelInRow,
    ::testing::Values(Format{"plain", Qt::PlainText, WrappedWords::text()},
                      Format{"rich", Qt::RichText,
                             QStringLiteral("<span style=\"color: #808080;\">") + WrappedWords::text()
                                 + QStringLiteral("</span>")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
