// The host-name lookup on its worker: the system resolver over numeric texts
// (never DNS), and an outcome taken once on the caller's thread.
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include "Runtime/Threads/ThreadCreationRefusal.h"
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

// A lookup whose thread the system refuses ends at once as a failure that
// says why, taken like any outcome.
TEST(HostNameLookupTest, ALookupWhoseThreadTheSystemRefusesFailsAtOnceSayingWhy)
{
    const int32_t running = Net::GetRunningNameLookupCount();
    Net::NameLookup* lookup = nullptr;
    {
        ScopedThreadCreationRefusal refusal;
        lookup = Net::StartNameLookup("127.0.0.1");
    }
    EXPECT_LE(Net::GetRunningNameLookupCount(), running) << "none started (an earlier one may end meanwhile)";
    Net::NameLookupOutcome outcome;
    ASSERT_TRUE(Net::TakeNameLookupOutcome(lookup, outcome));
    EXPECT_EQ(lookup, nullptr);
    EXPECT_TRUE(outcome.addresses.empty());
    EXPECT_EQ(outcome.socketError, EAGAIN);
    EXPECT_EQ(outcome.errorText, "the lookup's thread could not be started (error " + std::to_string(EAGAIN) + ")");
}
} // namespace
