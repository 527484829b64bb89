// The host-name lookup on its worker: the system resolver over numeric texts
// (never DNS), and an outcome taken once on the caller's thread.
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>
#include "managed/networking/HostNameLookup.h"

namespace
{
namespace Net = QuarnEngine::Networking;

TEST(HostNameLookupTest, TheSystemResolverAnswersNumericTextsWithThemselves)
{
    for (const char* text : {"127.0.0.1", "::1"})
    {
        const Net::NameLookupOutcome outcome = Net::ResolveWithSystem(text);
        EXPECT_EQ(outcome.socketError, 0) << text;
        ASSERT_FALSE(outcome.addresses.empty()) << text;
        EXPECT_EQ(outcome.addresses.front(), text);
    }
}

TEST(HostNameLookupTest, AnOutcomeIsTakenOnceAndTheLookupIsFreedWithIt)
{
    Net::NameLookup* lookup = Net::StartNameLookup("127.0.0.1");
    Net::NameLookupOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Net::TakeNameLookupOutcome(lookup, outcome) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(lookup, nullptr);
    ASSERT_EQ(outcome.addresses.size(), 1u);
    EXPECT_EQ(outcome.addresses.front(), "127.0.0.1");
    EXPECT_FALSE(Net::TakeNameLookupOutcome(lookup, outcome));

    Net::NameLookup* abandoned = Net::StartNameLookup("127.0.0.1");
    Net::AbandonNameLookup(abandoned);
    EXPECT_EQ(abandoned, nullptr);
}
} // namespace
