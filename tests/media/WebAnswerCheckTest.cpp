// Why an answer of the web cannot be used, in the words the log and the
// user see.

#include "media/WebAnswerCheck.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(WebAnswerCheck, AClientThatCouldNotAskSaysWhyInWords)
{
    const BoundedHttpClient::Limits limits{1024, std::chrono::seconds(30)};
    BoundedHttpClient::Result unavailable;
    unavailable.transport = QNetworkReply::UnknownNetworkError;
    unavailable.failure = QStringLiteral("No web requests: libcurl could not start (out of memory)");
    EXPECT_EQ(WebAnswerCheck::failure(unavailable, limits), unavailable.failure);

    // A failure of the transfer itself keeps its own words.
    BoundedHttpClient::Result refused;
    refused.transport = QNetworkReply::ConnectionRefusedError;
    EXPECT_EQ(WebAnswerCheck::failure(refused, limits), QStringLiteral("Connection refused"));
}

} // namespace
