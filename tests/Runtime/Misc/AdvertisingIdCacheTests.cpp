/*
 * Checks that the advertising id cache asks its source and answers a listener before Request
 * returns. The tests install FakeIdentifier as the source, send requests through the one shared
 * cache and compare what a RecordingListener collected. The source outlives a test, so the fixture
 * puts the default one back afterwards.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/iPhonePlayer/AdvertisingIdentifier.h"
#include "Runtime/Misc/AdvertisingIdCache.h"

namespace
{
class RecordingListener : public AdvertisingIdListener
{
public:
    void OnAdvertisingIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& errorText) override
    {
        // Copied into std::string, so the checks don't depend on how long the argument lives.
        identifiers.emplace_back(identifier.c_str());
        tracking.push_back(trackingEnabled);
        errors.emplace_back(errorText.c_str());
    }

    std::vector<std::string> identifiers;
    std::vector<bool> tracking;
    std::vector<std::string> errors;
};

void FakeIdentifier(const char** identifier, bool* trackingEnabled)
{
    *identifier = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
    *trackingEnabled = true;
}

class AdvertisingIdCacheTest : public ::testing::Test
{
protected:
    void TearDown() override { ResetAdvertisingIdentifierSource(); }
};

TEST_F(AdvertisingIdCacheTest, TwoRequestsDeliverOnceEachToTheirOwnListener)
{
    SetAdvertisingIdentifierSource(&FakeIdentifier);
    RecordingListener first, second;
    EXPECT_TRUE(GetAdvertisingIdCache().Request(&first));
    EXPECT_TRUE(GetAdvertisingIdCache().Request(&second));

    ASSERT_EQ(first.identifiers.size(), 1u);
    ASSERT_EQ(second.identifiers.size(), 1u);
    EXPECT_EQ(first.identifiers[0], "6D92078A-8246-4BA4-AE5B-76104861E7DC");
    EXPECT_TRUE(first.tracking[0]);
    EXPECT_EQ(first.errors[0], "");
    // Both listeners were answered inside Request, so neither stays queued.
    EXPECT_EQ(GetAdvertisingIdCache().GetPendingListenerCount(), 0u);
}

TEST_F(AdvertisingIdCacheTest, WithoutAnIdentifierListenersGetEmptyTextAndTrackingOff)
{
    SetAdvertisingIdentifierSource(&FakeIdentifier);
    RecordingListener before;
    // Fills the cache with the fake id first: the empty text below then proves that a later
    // request replaces the old answer instead of repeating it.
    GetAdvertisingIdCache().Request(&before);
    ResetAdvertisingIdentifierSource();

    RecordingListener listener;
    EXPECT_TRUE(GetAdvertisingIdCache().Request(&listener));
    ASSERT_EQ(listener.identifiers.size(), 1u);
    EXPECT_EQ(listener.identifiers[0], "");
    EXPECT_FALSE(listener.tracking[0]);
    EXPECT_EQ(listener.errors[0], "");
}

TEST_F(AdvertisingIdCacheTest, NullListenerOnlyRefreshes)
{
    SetAdvertisingIdentifierSource(&FakeIdentifier);
    // With nobody to notify, the request still succeeds and stores the values the getters return.
    EXPECT_TRUE(GetAdvertisingIdCache().Request(nullptr));
    EXPECT_EQ(GetAdvertisingIdCache().GetIdentifier(), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
    EXPECT_TRUE(GetAdvertisingIdCache().IsTrackingEnabled());
}
} // namespace
