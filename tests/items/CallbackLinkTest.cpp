/*
 * Parses addresses with CallbackLink::of and compares the parts with a table. In its rows a link
 * comes out only for the tessaly scheme together with an x-success or x-error parameter; otherwise
 * the optional is empty and the row's remaining columns go unread. The action is the host, or the
 * path when the host is x-callback-url, without the slashes around it.
 */
#include "items/CallbackLink.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(CallbackLinkTest, TakesApartActionLinksThatSendAnAnswer)
{
    const struct {
        const char *url;
        bool asks;
        const char *action;
        // A title stands as it is, while another key goes in front of its value, as in "uuid U" or
        // "id 999999".
        const char *note;
        // The x-success address comes first whatever the order in the link: x-error=e:2 followed
        // by x-success=s:t gives s:t, then e:2.
        QStringList answers;
        bool severalNotes;
    } cases[] = {
        {"tessaly://x-callback-url/get?title=Secret&x-success=feed%3Ahttps%3A%2F%2Fe.example%2Fx", true, "get",
         "Secret", {"feed:https://e.example/x"}, false},
        // Only the addresses an answer can go to, the one carrying what was
        // found first: a refused scheme, x-cancel and all but the last
        // x-error are never opened.
        {"tessaly://list?x-error=b:c&x-success=mailto:a@e.example", true, "list", "", {"b:c"}, false},
        {"tessaly://get?title=T&x-error=e:1&x-cancel=c:d&x-error=e:2&x-success=s:t", true, "get", "T",
         {"s:t", "e:2"}, false},
        {"tessaly://open/?title=T&X-Cancel=c:d&x-cancel=c:e", false, "", "", {}, false},
        {"Tessaly://X-Callback-URL//export/?uuid=U&x%2Derror=e:f", true, "export", "uuid U", {"e:f"}, false},
        {"tessaly://get?title=Secret", false, "", "", {}, false},
        {"tessaly://get?title=x-success", false, "", "", {}, false},
        {"https://example.org/?x-success=a:b", false, "", "", {}, false},
        {"caller://x-callback-url/get?x-success=a:b", false, "", "", {}, false},
        // Parameters that could name two notes.
        {"tessaly://get?title=Harmless&title=Secret&x-success=zz:d", true, "get", "Secret", {"zz:d"}, true},
        {"tessaly://get?Title=Harmless&title=Secret&x-success=zz:d", true, "get", "Secret", {"zz:d"}, true},
        // Steps of one search for one note.
        {"tessaly://get?uuid=none&title=Secret&x-success=zz:d", true, "get", "uuid none", {"zz:d"}, false},
        {"tessaly://get?id=999999&title=Secret&x-success=zz:d", true, "get", "id 999999", {"zz:d"}, false},
        {"tessaly://get?title=Same&title=Same&x-success=zz:d", true, "get", "Same", {"zz:d"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<CallbackLink> link = CallbackLink::of(QUrl(QString::fromUtf8(c.url)));
        // A mismatch leaves the test at once, so later rows do not run. The continue below only
        // passes over rows that rightly give no link.
        ASSERT_EQ(link.has_value(), c.asks);
        if (!link)
            continue;
        EXPECT_EQ(link->action, QString::fromUtf8(c.action));
        EXPECT_EQ(link->note, QString::fromUtf8(c.note));
        EXPECT_EQ(link->answers, c.answers);
        EXPECT_EQ(link->namesSeveralNotes, c.severalNotes);
        // The field stays empty for each address above, so one expectation serves all rows without
        // a column.
        EXPECT_TRUE(link->requester.isEmpty());
    }
}

} // namespace
