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
        const char *note;
        QStringList answers;
    } cases[] = {
        {"tessaly://x-callback-url/get?title=Secret&x-success=ftp%3A%2F%2Fe.example%2Fx", true, "get", "Secret",
         {"ftp://e.example/x"}},
        {"tessaly://list?x-success=mailto:a@e.example&x-error=b:c", true, "list", "", {"mailto:a@e.example", "b:c"}},
        {"tessaly://open/?id=7&title=T&X-Cancel=c:d", true, "open", "id 7", {"c:d"}},
        {"Tessaly://X-Callback-URL//export/?uuid=U&x%2Derror=e:f", true, "export", "uuid U", {"e:f"}},
        {"tessaly://get?title=Secret", false, "", "", {}},
        {"tessaly://get?title=x-success", false, "", "", {}},
        {"https://example.org/?x-success=a:b", false, "", "", {}},
        {"caller://x-callback-url/get?x-success=a:b", false, "", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<CallbackLink> link = CallbackLink::of(QUrl(QString::fromUtf8(c.url)));
        ASSERT_EQ(link.has_value(), c.asks);
        if (!link)
            continue;
        EXPECT_EQ(link->action, QString::fromUtf8(c.action));
        EXPECT_EQ(link->note, QString::fromUtf8(c.note));
        EXPECT_EQ(link->answers, c.answers);
    }
}

} // namespace
