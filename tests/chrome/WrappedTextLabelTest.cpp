#include "chrome/WrappedTextLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly;

namespace {

// Twelve words of one width, so that the number of lines at a width is plain
// arithmetic: a line holds as many words as fit with the spaces between them.
const QString word = QStringLiteral("wrap");
const int wordCount = 12;

QString twelveWords()
{
    QStringList words;
    for (int i = 0; i < wordCount; ++i)
        words << word;
    return words.join(QLatin1Char(' '));
}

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

    // The lines the text takes at a text width, from the font's advances.
    int linesAt(qreal textWidth) const
    {
        const QFontMetricsF metrics(label->font());
        const qreal wordAdvance = metrics.horizontalAdvance(word);
        const qreal spaceAdvance = metrics.horizontalAdvance(QLatin1Char(' '));
        const int perLine = std::max(1, int((textWidth + spaceAdvance) / (wordAdvance + spaceAdvance)));
        return (wordCount + perLine - 1) / perLine;
    }

    // The height of that many lines: text is laid out on whole pixels, so
    // each line takes the font's height rounded up, and each further line
    // its line spacing rounded up.
    int heightOf(int lines) const
    {
        const QFontMetricsF metrics(label->font());
        return int(std::ceil(metrics.height()) + (lines - 1) * std::ceil(metrics.lineSpacing()));
    }

    static constexpr int symbolSide = 15;
    static constexpr int symbolSpacing = 6;
    QWidget row;
    WrappedTextLabel *label = nullptr;
};

TEST_P(WrappedTextLabelInRow, IsAsTallAsItsLinesAtTheWidthItGets)
{
    const qreal fullWidth = QFontMetricsF(label->font()).horizontalAdvance(twelveWords());
    // Wide enough for one line with room to spare, then a little over a half
    // and a little over a third of it: two and three lines.
    for (const auto &[fraction, lines] : {std::pair{1.3, 1}, std::pair{0.62, 2}, std::pair{0.42, 3}}) {
        SCOPED_TRACE(fraction);
        const int textWidth = int(fullWidth * fraction);
        ASSERT_EQ(linesAt(textWidth), lines);
        const int rowWidth = textWidth + symbolSide + symbolSpacing;
        ASSERT_TRUE(row.hasHeightForWidth());
        EXPECT_EQ(row.heightForWidth(rowWidth), heightOf(lines));
        row.resize(rowWidth, row.heightForWidth(rowWidth));
        EXPECT_EQ(label->width(), textWidth);
        EXPECT_EQ(label->height(), heightOf(lines));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WrappedTextLabelInRow,
    ::testing::Values(Format{"plain", Qt::PlainText, twelveWords()},
                      Format{"rich", Qt::RichText,
                             QStringLiteral("<span style=\"color: #808080;\">") + twelveWords()
                                 + QStringLiteral("</span>")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
