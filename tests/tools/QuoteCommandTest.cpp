// tessaly-dev quote, and stock rows in tessaly-dev pane, against a local
// server that plays all three hosts of the quote service. The server runs on
// this test's event loop, so the program is never waited for with a
// blocking call.

#include "LocalHttpServer.h"

#include "TessalyCore/ItemType.h"

#include "DevEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::LocalHttpServer;

namespace {

// Starts the quote and pane commands against one local server with canned answers, then checks
// exit status, output and the requests that arrived. SetUp installs the answers, run() starts the
// program and keeps its two output streams in out and err, and lines() parses the kept output into
// JSON objects. Each run replaces out and err, so a test must read them before the next run.
// Nothing here empties the server's request list between runs, so it covers the whole test.
struct QuoteCommand : ::testing::Test {
    QTemporaryDir home;
    LocalHttpServer server;
    QByteArray out;
    QByteArray err;

    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs without a
        // folder or a listening server.
        ASSERT_TRUE(home.isValid() && server.listening);
        server.setHandler([](const LocalHttpServer::Request &request) {
            const QString path = request.path();
            if (path == QLatin1String("/"))
                return LocalHttpServer::status(200, "home", "Set-Cookie: B=b1; Path=/");
            if (path == QLatin1String("/v1/test/getcrumb"))
                return LocalHttpServer::status(200, "crumb1");
            // The last path segment is upper-cased, so "down" and "DOWN" get the same answer.
            const QString ticker = path.section(QLatin1Char('/'), -1).toUpper();
            if (!path.startsWith(QLatin1String("/v8/finance/chart/")))
                return LocalHttpServer::status(404);
            // This answer gives the earlier close only as chartPreviousClose, the DOWN one only as
            // previousClose and without a name, so the two cover both spellings and a missing
            // name.
            if (ticker == QLatin1String("AAPL"))
                return LocalHttpServer::status(
                    200, R"({"chart":{"result":[{"meta":{"regularMarketPrice":187.456,"chartPreviousClose":180,)"
                         R"("shortName":"Apple Inc."}}]}})");
            if (ticker == QLatin1String("DOWN"))
                return LocalHttpServer::status(200, R"({"chart":{"result":[{"meta":{"regularMarketPrice":98,)"
                                                    R"("previousClose":100}}]}})");
            return LocalHttpServer::status(404);
        });
    }

    int run(const QStringList &args)
    {
        QProcessEnvironment env = tessaly::test::devEnvironment(home);
        const QString base = server.base().toString();
        // With all three addresses on one server, a second try at another host would show up as an
        // extra request in server.requests.
        env.insert(QStringLiteral("TESSALY_QUOTE_PRIMARY_URL"), base);
        env.insert(QStringLiteral("TESSALY_QUOTE_FALLBACK_URL"), base);
        env.insert(QStringLiteral("TESSALY_QUOTE_COOKIE_URL"), base);
        const tessaly::test::DevRun run = tessaly::test::runDevServed(env, args);
        EXPECT_NE(run.status, -1);
        out = run.out;
        err = run.err;
        return run.status;
    }

    // The piece after the final newline is empty and skipped. A line that is not JSON becomes an
    // empty object, so stray output fails a comparison instead of vanishing.
    QList<QJsonObject> lines() const
    {
        QList<QJsonObject> objects;
        for (const QByteArray &line : out.split('\n')) {
            if (!line.isEmpty())
                objects.append(QJsonDocument::fromJson(line).object());
        }
        return objects;
    }
};

// Builds a whole expected output line. The test compares complete objects, so an extra or missing
// key fails too; absent values are passed as an explicit JSON null.
QJsonObject record(int round, const char *ticker, const char *state, QJsonValue price, QJsonValue previousClose,
                   QJsonValue name, const QStringList &row, QJsonValue rising)
{
    return QJsonObject{{"round", round},
                       {"ticker", ticker},
                       {"state", state},
                       {"price", price},
                       {"previousClose", previousClose},
                       {"name", name},
                       {"row", QJsonArray::fromStringList(row)},
                       {"rising", rising}};
}

TEST_F(QuoteCommand, GroupsRunInTurnAndShareTheServicesState)
{
    // The status is 0 although two of the tickers end in an error: a ticker that fails is reported
    // in its own record.
    ASSERT_EQ(run({"quote", "AAPL", "down", "nope", "$AAPL", "--then", "aapl"}), 0) << err.toStdString();
    // The name as the service keeps it, bare; the row isolates its direction.
    const char *apple = "Apple Inc.";
    const char *isolated = "\u2068Apple Inc.\u2069";
    // For AAPL 187.456 - 180 = 7.456, shown as +7.46, and 7.456 / 180 gives 4.14%. A row without a
    // name has three cells, a failed one two.
    const QList<QJsonObject> expected{
        record(1, "AAPL", "loaded", 187.456, 180, apple, {"AAPL", isolated, "187.46", "+7.46 (4.14%)"}, true),
        record(1, "down", "loaded", 98, 100, QJsonValue::Null, {"DOWN", "98.00", "-2.00 (-2.00%)"}, false),
        record(1, "nope", "error", QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, {"NOPE", "Unavailable"},
               QJsonValue::Null),
        record(1, "$AAPL", "error", QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, {"$AAPL", "Unavailable"},
               QJsonValue::Null),
        record(2, "aapl", "loaded", 187.456, 180, apple, {"AAPL", isolated, "187.46", "+7.46 (4.14%)"}, true),
    };
    EXPECT_EQ(lines(), expected);

    // The second group found AAPL fresh; "$AAPL" never reached the server.
    QStringList charts;
    for (const LocalHttpServer::Request &request : server.requests) {
        if (request.path().startsWith(QLatin1String("/v8/")))
            charts.append(request.path().section(QLatin1Char('/'), -1));
    }
    // Sorting takes the order of arrival out of the check; capitals sort before small letters.
    // "nope" is expected once, so its 404 must not lead to a second chart request.
    charts.sort();
    EXPECT_EQ(charts, (QStringList{"AAPL", "down", "nope"}));
    // The log message belongs on the error stream; on standard output it would break the
    // one-object-per-line format that lines() relies on.
    EXPECT_TRUE(err.contains("Crumb acquired"));
    EXPECT_TRUE(out.indexOf("Crumb") < 0);
}

TEST_F(QuoteCommand, EveryGroupNeedsATicker)
{
    // No ticker at all, an empty last group and an empty first group: each must be refused before
    // a request goes out, even when another group is complete.
    for (const QStringList &args : {QStringList{"quote"}, QStringList{"quote", "AAPL", "--then"},
                                    QStringList{"quote", "--then", "AAPL"}}) {
        EXPECT_EQ(run(args), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(server.requests.isEmpty());
    }
}

TEST_F(QuoteCommand, PaneDumpsStockRowsAndBlocks)
{
    const QString stock = tessaly::ItemType(tessaly::ItemType::stock).prefix() + QLatin1Char(' ');
    // Stock lines and blocks are advanced kinds, off until the user turns them on.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config/Tessaly")));
    // The value of disabledPrefixes is a string that itself holds a JSON list, hence the quoted
    // brackets. The file has to exist before the program starts.
    tessaly::test::writeFile(home.filePath(QStringLiteral("config/Tessaly/settings.json")),
                             R"({"disabledPrefixes": "[]", "multiLineBlocksDisabled": false})");
    const QString note = home.filePath(QStringLiteral("Stocks.tessaly"));
    // Two single stock lines, a blank line, then a block from the Portfolio line to the lone "$",
    // with "down" as its one row.
    tessaly::test::writeFile(
        note, ("# Watch\n" + stock + "aapl\n" + stock + "nope\n\n" + stock + "Portfolio\ndown\n$\n").toUtf8());
    ASSERT_EQ(run({"pane", note, "wait", "2", "dump"}), 0) << err.toStdString();
    QList<QJsonObject> rows;
    QList<QJsonObject> blocks;
    // The dump is the second line of output. value() yields empty defaults when something is
    // missing, so a short output fails at the size checks below rather than crashing.
    for (const QJsonValue &value : lines().value(1).value(QStringLiteral("views")).toArray()) {
        if (value.toObject().value(QStringLiteral("view")) == QLatin1String("StockItemView"))
            rows.append(value.toObject());
        if (value.toObject().value(QStringLiteral("view")) == QLatin1String("StockBlockView"))
            blocks.append(value.toObject());
    }
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].value(QStringLiteral("header")), QStringLiteral("PORTFOLIO"));
    // Two single rows plus the one inside the block, which comes last and lies one level deeper
    // than its block.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].value(QStringLiteral("depth")).toInt(), blocks[0].value(QStringLiteral("depth")).toInt() + 1);
    EXPECT_EQ(rows[2].value(QStringLiteral("text")), QStringLiteral("DOWN 98.00 -2.00 (-2.00%)"));
    EXPECT_EQ(rows[2].value(QStringLiteral("rising")), false);
    EXPECT_EQ(rows[0].value(QStringLiteral("form")), QStringLiteral("quote"));
    EXPECT_EQ(rows[0].value(QStringLiteral("text")),
              QStringLiteral("AAPL \u2068Apple Inc.\u2069 187.46 +7.46 (4.14%)"));
    EXPECT_EQ(rows[0].value(QStringLiteral("rising")), true);
    EXPECT_EQ(rows[1].value(QStringLiteral("form")), QStringLiteral("unavailable"));
    EXPECT_EQ(rows[1].value(QStringLiteral("text")), QStringLiteral("NOPE Unavailable"));
    // A missing key would read as undefined, which differs from null, so the key has to be
    // present.
    EXPECT_EQ(rows[1].value(QStringLiteral("rising")), QJsonValue::Null);
}

} // namespace
