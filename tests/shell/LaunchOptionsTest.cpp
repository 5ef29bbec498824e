/*
 * Checks how LaunchOptions::parse turns a command line into a command, the arguments left for the
 * launch and an error text. One table holds lines that must be accepted, with an empty error; the
 * other holds lines that must come back as Command::usage with an exact message. Both loops put
 * "tessaly" in front of the row's words, because parse is given the whole list with the program's
 * name first.
 */
#include "shell/LaunchOptions.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using Command = LaunchOptions::Command;

struct Case {
    QStringList line; // without the program's name
    Command command;
    QStringList arguments;
};

TEST(LaunchOptionsTest, CommandsAndArguments)
{
    const Case cases[] = {
        {{}, Command::launch, {}},
        {{"a.md", "tessaly://open?title=x", "/abs/b.tessaly"},
         Command::launch,
         {"a.md", "tessaly://open?title=x", "/abs/b.tessaly"}},
        // Single-dash words are Qt's options or odd file names, never ours.
        {{"-platform", "offscreen", "a.md"}, Command::launch, {"-platform", "offscreen", "a.md"}},
        {{"-"}, Command::launch, {"-"}},
        {{"--", "--register-desktop", "--x.md"}, Command::launch, {"--register-desktop", "--x.md"}},
        {{"a.md", "--", "b.md"}, Command::launch, {"a.md", "b.md"}},
        {{"--register-desktop"}, Command::registerDesktop, {}},
        {{"--unregister-desktop"}, Command::unregisterDesktop, {}},
        {{"--register-desktop", "--register-desktop"}, Command::registerDesktop, {}},
        {{"--help"}, Command::help, {}},
        // Handed over to a running program like a file.
        {{"--quick-capture", "a.md"}, Command::launch, {"--quick-capture", "a.md"}},
        {{"a.md", "--help"}, Command::help, {}},
    };
    for (const Case &c : cases) {
        const LaunchOptions options = LaunchOptions::parse(QStringList{"tessaly"} + c.line);
        // The checks below are shared by the rows, so the trace is what tells which line failed.
        SCOPED_TRACE(c.line.join(' ').toStdString());
        EXPECT_EQ(options.command, c.command);
        EXPECT_EQ(options.arguments, c.arguments);
        EXPECT_TRUE(options.error.isEmpty());
    }
}

TEST(LaunchOptionsTest, RefusedLinesNameTheirFault)
{
    // The misspelt --regster-desktop is meant: the message has to repeat the word as it was typed.
    // In the last row "--" turns --help into a plain argument, so the line is refused for having
    // an argument instead of showing the help.
    const std::pair<QStringList, QString> cases[] = {
        {{"--verbose"}, "unknown option --verbose"},
        {{"a.md", "--regster-desktop"}, "unknown option --regster-desktop"},
        {{"--register-desktop", "--unregister-desktop"}, "--unregister-desktop cannot be combined with --register-desktop"},
        {{"--register-desktop", "a.md"}, "--register-desktop takes no other arguments"},
        {{"--unregister-desktop", "--", "--help"}, "--unregister-desktop takes no other arguments"},
    };
    for (const auto &[line, error] : cases) {
        const LaunchOptions options = LaunchOptions::parse(QStringList{"tessaly"} + line);
        EXPECT_EQ(options.command, Command::usage) << line.join(' ').toStdString();
        EXPECT_EQ(options.error, error);
    }
}

} // namespace
