// The rendered view model's Markdown and HTML of the shown note: the two
// settings count only when they hold Booleans; the locale and the quote
// table come from where the window set them.

#include "rendered/RenderedViewModel.h"

#include "RenderedNoteFixture.h"

#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/WindowContext.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Fills the model directly from two items, with no note observed: a plain text with straight
// quotes, bold marks and a word in capitals, then a stock symbol in lower case. English is set so
// that the expected quote glyphs do not depend on the locale of the machine.
class RenderedExport : public test::RenderedNoteFixture {
protected:
    void SetUp() override
    {
        RenderedNoteFixture::SetUp();
        model->setLocale(QLocale(QLocale::English));
        ASSERT_TRUE(model->rebuild({test::noteItem(ItemType::plainText, QStringLiteral("\"a\" **b** NASA"), 0),
                                    test::noteItem(ItemType::stock, QStringLiteral("aapl"), 1)}));
    }
};

// Expected for the word in capitals while typography is on; with it off, the word stays plain.
const QString smallCaps =
    QStringLiteral("<span style=\"font-variant:small-caps;text-transform:lowercase\">NASA</span>");

} // namespace

TEST_F(RenderedExport, SettingsCountOnlyAsBooleans)
{
    const struct {
        const char *name;
        std::function<void(Settings &)> store;
        QString html;
        QString markdown;
    } cases[] = {
        {"nothing stored: typography on, formatting off", [](Settings &) {},
         QStringLiteral("<p>&#8220;a&#8221; **b** ") + smallCaps + QStringLiteral("</p>\n<p>$AAPL</p>"),
         QStringLiteral("\u201Ca\u201D **b** NASA\n\n$AAPL  ")},
        {"other types count as not stored",
         [](Settings &s) {
             // Read as Booleans, both values would be false and the output would be that of the
             // third case.
             s.setString(QStringLiteral("smartTypography"), QStringLiteral("false"));
             s.setNumber(QStringLiteral("inlineFormattingDisabled"), 0);
         },
         QStringLiteral("<p>&#8220;a&#8221; **b** ") + smallCaps + QStringLiteral("</p>\n<p>$AAPL</p>"),
         QStringLiteral("\u201Ca\u201D **b** NASA\n\n$AAPL  ")},
        {"Booleans are read",
         [](Settings &s) {
             // Formatting is now on, so the HTML gets a strong element. The Markdown keeps its **
             // in each case.
             s.setBool(QStringLiteral("smartTypography"), false);
             s.setBool(QStringLiteral("inlineFormattingDisabled"), false);
         },
         QStringLiteral("<p>&quot;a&quot; <strong>b</strong> NASA</p>\n<p>$AAPL</p>"),
         QStringLiteral("\"a\" **b** NASA\n\n$AAPL  ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys go first, so that no case inherits what the one before stored.
        settings->remove(QStringLiteral("smartTypography"));
        settings->remove(QStringLiteral("inlineFormattingDisabled"));
        c.store(*settings);
        EXPECT_EQ(model->renderedHTML(), c.html);
        EXPECT_EQ(model->renderedMarkdown(MarkdownFlavor{}, true), c.markdown);
    }
}

TEST_F(RenderedExport, LocaleAndQuotesComeFromTheWindow)
{
    model->setLocale(QLocale(QLocale::French));
    // The note's aapl finds the key AAPL, and the price 1.5 is written with two decimals.
    model->setStockQuoteSource([] {
        return QuoteTable{{QStringLiteral("AAPL"), CachedQuote{1.5, std::nullopt, QStringLiteral("Apple"), {}}}};
    });
    // The new locale and quotes show up without another rebuild() call from the test.
    EXPECT_EQ(model->renderedMarkdown(MarkdownFlavor{}, true),
              QStringLiteral("\u00ABa\u00BB **b** NASA\n\nAAPL (Apple) \u2014 $1.50  "));
    // Markdown has the dash as a character, HTML as a numeric entity: 8212 is U+2014 in decimal.
    EXPECT_TRUE(model->renderedHTML().endsWith(QStringLiteral("<p>AAPL (Apple) &#8212; $1.50</p>")));
}
