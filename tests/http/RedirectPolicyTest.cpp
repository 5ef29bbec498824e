// Which redirects may be followed, hop by hop along a chain.

#include "http/RedirectPolicy.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly;

namespace {

// RedirectPolicy::allows sees two addresses at a time, so the rule for a whole chain has to follow
// from its pairs: once one hop is https, the next must be https too. Targets with a scheme other
// than these two are refused.
TEST(RedirectPolicy, AChainThatReachedHttpsNeverGoesBackToHttpNorElsewhere)
{
    struct Case {
        std::vector<const char *> chain; // the first URL asked, then each hop's target
        bool followed;
    };
    const Case cases[] = {
        {{"http://a.test/", "http://b.test/"}, true},
        {{"http://a.test/", "https://b.test/"}, true},
        {{"https://a.test/", "https://b.test/"}, true},
        {{"https://a.test/", "http://b.test/"}, false},
        {{"http://a.test/", "https://b.test/", "http://c.test/"}, false},
        {{"http://a.test/", "https://b.test/", "https://c.test/"}, true},
        // A scheme is not case-sensitive.
        {{"HTTPS://a.test/", "http://b.test/"}, false},
        {{"http://a.test/", "HTTPS://b.test/", "HTTP://c.test/"}, false},
        {{"http://a.test/", "ftp://b.test/x"}, false},
        {{"http://a.test/", "file:///etc/passwd"}, false},
        {{"https://a.test/", "data:text/plain,x"}, false},
        {{"http://a.test/", "gopher://b.test/"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.chain));
        bool followed = true;
        // Entry 0 is the request itself, so hops start at 1, each judged against the entry before
        // it. The first refusal ends the loop, or a later allowed hop would overwrite it. For http
        // a, https b, http c, hop 1 passes and hop 2 gives false.
        for (size_t hop = 1; hop < c.chain.size() && followed; ++hop)
            followed = RedirectPolicy::allows(QUrl(QString::fromLatin1(c.chain[hop - 1])),
                                              QUrl(QString::fromLatin1(c.chain[hop])));
        EXPECT_EQ(followed, c.followed);
    }
}

} // namespace
