/*
 * Tests the message a second launch sends: how arguments and the activation token are gathered,
 * and how the result is framed for the wire. A frame is a four-byte big-endian length followed by
 * JSON. Decoding gives one of three answers, complete, incomplete or invalid, and the tests cover
 * each, along with the limits on payload size and number of arguments.
 */
#include "shell/LaunchMessage.h"

#include "ScopedEnvironment.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

using namespace tessaly;

namespace {

using Decoded = LaunchMessage::Decoded;
using tessaly::test::ScopedEnvironment;

// Builds a frame by hand, independent of encode(). The 16 bytes of {"arguments":[]} get the header
// 00 00 00 10; passing another length makes the header disagree with the payload.
QByteArray frame(const QByteArray &payload, std::optional<quint32> announced = std::nullopt)
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian(announced.value_or(quint32(payload.size())), header.data());
    return header + payload;
}

TEST(LaunchMessageTest, ArgumentsBecomeIndependentOfTheSender)
{
    const QString cwd = "/home/u/notes";
    const std::pair<QString, QString> cases[] = {
        {"a.md", "/home/u/notes/a.md"},
        {"../b.MD", "/home/u/b.MD"},
        {"./sub/./c.tessaly", "/home/u/notes/sub/c.tessaly"},
        {"/abs//y/../z.md", "/abs/z.md"},
        {"Ideas:2024.md", "/home/u/notes/Ideas:2024.md"},
        {"tessaly.md", "/home/u/notes/tessaly.md"},
        {"file:///tmp/My%20Note.md", "/tmp/My Note.md"},
        {"FILE:///tmp/a.md", "/tmp/a.md"},
        {"file://localhost/tmp/a.md", "/tmp/a.md"},
        // Not a file here: kept, and dropped later like any foreign URL.
        {"file://elsewhere/tmp/a.md", "file://elsewhere/tmp/a.md"},
        {"tessaly://open?title=a%20b", "tessaly://open?title=a%20b"},
        {"tessaly:create?text=x", "tessaly:create?text=x"},
        {"TESSALY://x/../y", "TESSALY://x/../y"},
        {"https://example.com/a.md", "https://example.com/a.md"},
        {"--quick-capture", "--quick-capture"},
        {"", ""},
    };
    for (const auto &[argument, expected] : cases)
        EXPECT_EQ(LaunchMessage::normalizedArgument(argument, cwd), expected) << argument.toStdString();

    const LaunchMessage message = LaunchMessage::fromArguments({"a.md", "tessaly:x"}, cwd, "token-1");
    EXPECT_EQ(message.arguments, (QStringList{"/home/u/notes/a.md", "tessaly:x"}));
    EXPECT_EQ(message.activationToken, "token-1");
}

TEST(LaunchMessageTest, ActivationTokenPrefersTheWaylandOne)
{
    const struct {
        std::optional<QByteArray> wayland, x11;
        QString expected;
    } cases[] = {
        {"w-1", "x-1", "w-1"},
        {std::nullopt, "x-1", "x-1"},
        {"", "x-1", "x-1"},
        {"w-1", std::nullopt, "w-1"},
        {std::nullopt, std::nullopt, ""},
    };
    // An empty Wayland token counts as none and falls back to the X11 one. Both variables are set
    // for every case so that the session's own values cannot leak in.
    for (const auto &c : cases) {
        ScopedEnvironment wayland("XDG_ACTIVATION_TOKEN", c.wayland);
        ScopedEnvironment x11("DESKTOP_STARTUP_ID", c.x11);
        EXPECT_EQ(LaunchMessage::activationTokenFromEnvironment(), c.expected);
        EXPECT_EQ(LaunchMessage::forThisProcess({}).activationToken, c.expected);
    }
}

TEST(LaunchMessageTest, RoundTripsUpToItsBounds)
{
    // The largest message that fits: one argument filling the payload.
    const qsizetype overhead = LaunchMessage{{""}, {}}.toJson().size();
    // Each 'x' takes one byte in the JSON, so filling up what the empty argument leaves gives a
    // payload of exactly maxPayloadSize.
    const LaunchMessage largest{{QString(LaunchMessage::maxPayloadSize - overhead, 'x')}, {}};
    const LaunchMessage messages[] = {
        {{}, {}},
        {{"/a b/\"quoted\"\\.md", "tessaly://x?y=ü&z=日本", "", "line\nbreak"}, "token:42"},
        {QStringList(LaunchMessage::maxArguments, "/n.md"), "t"},
        largest,
    };
    for (const LaunchMessage &message : messages) {
        const std::optional<QByteArray> encoded = message.encode();
        ASSERT_TRUE(encoded);
        LaunchMessage decoded;
        EXPECT_EQ(LaunchMessage::decode(*encoded, &decoded), Decoded::complete);
        EXPECT_EQ(decoded, message);
    }

    LaunchMessage tooLong = largest;
    // One more byte passes the limit, and encode() then returns no value instead of a frame the
    // receiver would refuse.
    tooLong.arguments.first() += 'x';
    EXPECT_FALSE(tooLong.encode());
    // The inner parentheses keep the macro from splitting the braces at their comma.
    EXPECT_FALSE((LaunchMessage{QStringList(LaunchMessage::maxArguments + 1, "/n.md"), {}}.encode()));
}

TEST(LaunchMessageTest, EveryCutOfAFrameWaitsForMore)
{
    const QByteArray whole = *LaunchMessage{{"/a.md", "tessaly:x"}, "tok"}.encode();
    // The cuts run from no bytes at all, through a partial header, to one byte short of the end.
    // Each must ask for more and leave the output alone, since a reader may call again after every
    // piece that arrives.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        LaunchMessage untouched{{"keep"}, {}};
        EXPECT_EQ(LaunchMessage::decode(whole.left(size), &untouched), Decoded::incomplete) << size;
        EXPECT_EQ(untouched.arguments, QStringList{"keep"});
    }
}

TEST(LaunchMessageTest, MalformedFramesAreRefused)
{
    QByteArray manyArguments = "{\"arguments\":[";
    // The loop includes maxArguments itself, so the list has one entry too many.
    for (int i = 0; i <= LaunchMessage::maxArguments; ++i)
        manyArguments += i ? ",\"a\"" : "\"a\"";
    manyArguments += "]}";

    // The plain text is caught by its length: "GET " read as a header announces 1195725856 bytes.
    // Extra bytes after a full frame are an error too, because a connection's data is taken as a
    // single message.
    const std::pair<const char *, QByteArray> cases[] = {
        // Only the header: refused before the payload arrives.
        {"announces too much", frame({}, quint32(LaunchMessage::maxPayloadSize + 1))},
        {"announces 4 GiB", frame({}, 0xffffffffu)},
        {"plain text", "GET / HTTP/1.1\r\n\r\n"},
        {"bytes after the end", frame(R"({"arguments":[]})") + "x"},
        {"not JSON", frame("arguments")},
        {"JSON array", frame(R"(["/a.md"])")},
        {"no arguments", frame(R"({"activationToken":"t"})")},
        {"arguments not a list", frame(R"({"arguments":"/a.md"})")},
        {"argument not text", frame(R"({"arguments":["/a.md",7]})")},
        {"token not text", frame(R"({"arguments":[],"activationToken":1})")},
        {"too many arguments", frame(manyArguments)},
        {"invalid UTF-8", frame("{\"arguments\":[\"\xff\xfe.md\"]}")},
        {"empty payload", frame("")},
    };
    for (const auto &[name, bytes] : cases) {
        QString error;
        // No output object is passed here, so refusing a frame must not depend on having one.
        EXPECT_EQ(LaunchMessage::decode(bytes, nullptr, &error), Decoded::invalid) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
    // Unknown members are left to newer senders.
    LaunchMessage decoded;
    EXPECT_EQ(LaunchMessage::decode(frame(R"({"arguments":["/a.md"],"later":true})"), &decoded), Decoded::complete);
    // The unknown member is skipped, and the missing token reads as empty.
    EXPECT_EQ(decoded, (LaunchMessage{{"/a.md"}, {}}));
}

} // namespace
