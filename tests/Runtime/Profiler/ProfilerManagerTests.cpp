#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Profiler/CoreProfilerMarkers.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// Static markers of the global list, registered when the manager started.
ProfilerMarker gSharedNameRender(kProfilerCategoryRender, "Test.SharedName");
ProfilerMarker gSharedNameScripts(kProfilerCategoryScripts, "Test.SharedName");
ProfilerMarker gOtherName(kProfilerCategoryScripts, "Test.OtherName");

struct CallRecord
{
    std::vector<std::pair<int, void*>> calls;
    static void OnCategory(uint16_t category, void* userData) { static_cast<CallRecord*>(userData)->calls.emplace_back(category, userData); }
    static void OnMarker(const ProfilerMarker* marker, void* userData) { static_cast<CallRecord*>(userData)->calls.emplace_back(marker->GetId(), userData); }
};

struct EventRecord
{
    std::vector<std::pair<const ProfilerMarker*, uint16_t>> events;
    static void OnEvent(const ProfilerMarker* marker, uint16_t kind, uint16_t, const void*, void* userData)
    {
        static_cast<EventRecord*>(userData)->events.emplace_back(marker, kind);
    }
};
}

TEST(ProfilerManager, StaticMarkersOfOneNameShareAnIdAtStartup)
{
    ProfilerManager* manager = GetProfilerManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(gSharedNameRender.GetId(), ProfilerMarker::kUnregisteredId);
    EXPECT_EQ(gSharedNameRender.GetId(), gSharedNameScripts.GetId());
    EXPECT_NE(gOtherName.GetId(), gSharedNameRender.GetId());
    EXPECT_NE(manager->FindMarker("Test.SharedName"), nullptr);
    EXPECT_EQ(manager->FindMarker("Test.Missing"), nullptr);

    const ProfilerMarker* frameTime = manager->FindMarker("FrameTime");
    ASSERT_EQ(frameTime, &GetFrameTimeMarker());
    EXPECT_EQ(frameTime->GetCategory(), kProfilerCategoryInternal);
    EXPECT_EQ(frameTime->GetFlags(), 8);
    EXPECT_EQ(manager->FindMarker("Profiler.CollectAudioStats")->GetCategory(), kProfilerCategoryOverhead);
    EXPECT_EQ(manager->FindMarker("CombineJobResults")->GetFlags(), 0);
    EXPECT_EQ(manager->FindMarker("SortedHashArray.sort"), &GetSortedHashArraySortMarker());
}

TEST(ProfilerManager, IdsStartAtZeroAndRepeatForKnownNames)
{
    ProfilerMarkerList list;
    ProfilerMarker a(kProfilerCategoryRender, "A", 0, &list);
    ProfilerMarker b(kProfilerCategoryAudio, "B", 0, &list);
    ProfilerMarker a2(kProfilerCategoryGUI, "A", 0, &list);
    ProfilerManager manager;
    manager.RegisterMarkers(list.head);
    // The list is newest first.
    EXPECT_EQ(a2.GetId(), 0);
    EXPECT_EQ(b.GetId(), 1);
    EXPECT_EQ(a.GetId(), 0);
    EXPECT_EQ(manager.GetMarkerCount(), 3u);
    EXPECT_EQ(manager.GetLastMarkerId(), 1);
}

TEST(ProfilerManager, LaterMarkerReusesIdSilentlyOnlyInTheSameCategory)
{
    // Markers outlive the manager that registers them.
    ProfilerMarker first(kProfilerCategoryPhysics, "Step", 0, nullptr);
    ProfilerMarker same(kProfilerCategoryPhysics, "Step", 0, nullptr);
    ProfilerMarker other(kProfilerCategoryAudio, "Step", 0, nullptr);
    ProfilerManager manager;
    manager.RegisterMarker(first);
    CallRecord created;
    manager.RegisterMarkerCreatedCallback(&CallRecord::OnMarker, &created);
    ASSERT_EQ(created.calls.size(), 1u); // the one marker already known
    created.calls.clear();

    manager.RegisterMarker(same);
    EXPECT_EQ(same.GetId(), first.GetId());
    EXPECT_TRUE(created.calls.empty());
    EXPECT_EQ(manager.GetMarkerCount(), 1u);

    manager.RegisterMarker(other);
    EXPECT_EQ(other.GetId(), first.GetId() + 1);
    ASSERT_EQ(created.calls.size(), 1u);
    EXPECT_EQ(created.calls[0].first, other.GetId());
    EXPECT_EQ(manager.GetMarkerCount(), 2u);
}

TEST(ProfilerManager, EachCategoryRegistrationCallsEveryCallback31Times)
{
    ProfilerManager manager;
    CallRecord first;
    CallRecord second;
    manager.RegisterCategoryCallback(&CallRecord::OnCategory, &first);
    EXPECT_EQ(first.calls.size(), 31u);
    first.calls.clear();
    manager.RegisterCategoryCallback(&CallRecord::OnCategory, &second);
    ASSERT_EQ(first.calls.size(), 31u);
    ASSERT_EQ(second.calls.size(), 31u);
    EXPECT_EQ(first.calls.front().first, 0);
    EXPECT_EQ(first.calls.back().first, 30);

    manager.UnregisterCategoryCallback(&CallRecord::OnCategory, &first);
    first.calls.clear();
    second.calls.clear();
    CallRecord third;
    manager.RegisterCategoryCallback(&CallRecord::OnCategory, &third);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 31u);
    EXPECT_EQ(third.calls.size(), 31u);
}

TEST(ProfilerManager, OwnedMarkersAreCreatedOnceAndFreedWithTheManager)
{
    ProfilerManager manager;
    CallRecord created;
    manager.RegisterMarkerCreatedCallback(&CallRecord::OnMarker, &created);
    std::string name = "Plugin.Work";
    ProfilerMarker* marker = manager.CreateMarker(name.c_str(), kProfilerCategoryOther, 0);
    ASSERT_NE(marker, nullptr);
    name = "changed"; // the manager keeps its own copy
    EXPECT_STREQ(marker->GetName(), "Plugin.Work");
    EXPECT_EQ(manager.CreateMarker("Plugin.Work", kProfilerCategoryOther, 0), marker);
    EXPECT_EQ(manager.FindMarker("Plugin.Work"), marker);
    EXPECT_EQ(created.calls.size(), 1u);
    ProfilerMarker* other = manager.CreateMarker("Plugin.Work", kProfilerCategoryAI, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, marker);
    EXPECT_EQ(created.calls.size(), 2u);
}

TEST(ProfilerManager, FrameCallbacksAreOnlyKept)
{
    ProfilerManager manager;
    CallRecord record;
    auto callback = +[](void*) {};
    manager.RegisterFrameCallback(callback, &record);
    manager.RegisterFrameCallback(callback, nullptr);
    EXPECT_EQ(manager.GetFrameCallbackCount(), 2u);
    manager.UnregisterFrameCallback(callback, &record);
    EXPECT_EQ(manager.GetFrameCallbackCount(), 1u);
}

TEST(ProfilerManager, BeginAndEndReachEveryNodeOfTheChain)
{
    ProfilerMarker marker(kProfilerCategoryRender, "Chain", 0, nullptr);
    ProfilerManager manager;
    manager.RegisterMarker(marker);
    EXPECT_EQ(marker.GetCallbackChain(), nullptr);
    ProfilerBegin(marker); // no observers: nothing happens
    ProfilerEnd(marker);

    EventRecord first;
    EventRecord second;
    ProfilerEventCallbackNode firstNode;
    firstNode.callback = &EventRecord::OnEvent;
    firstNode.userData = &first;
    ProfilerEventCallbackNode secondNode;
    secondNode.callback = &EventRecord::OnEvent;
    secondNode.userData = &second;
    manager.AddEventCallback(marker, firstNode);
    manager.AddEventCallback(marker, secondNode);
    EXPECT_EQ(marker.GetCallbackChain(), &secondNode);
    {
        ProfilerAutoSample sample(marker);
    }
    ASSERT_EQ(first.events.size(), 2u);
    EXPECT_EQ(first.events[0], std::make_pair(static_cast<const ProfilerMarker*>(&marker), uint16_t(kProfilerEventBegin)));
    EXPECT_EQ(first.events[1].second, kProfilerEventEnd);
    EXPECT_EQ(second.events.size(), 2u);

    manager.RemoveEventCallback(marker, secondNode);
    ProfilerBegin(marker);
    EXPECT_EQ(first.events.size(), 3u);
    EXPECT_EQ(second.events.size(), 2u);
    manager.RemoveEventCallback(marker, firstNode);
    EXPECT_EQ(marker.GetCallbackChain(), nullptr);
}

TEST(ProfilerManager, DestructionResetsStaticMarkers)
{
    ProfilerMarker marker(kProfilerCategoryRender, "Reset", 0, nullptr);
    ProfilerEventCallbackNode node;
    node.callback = &EventRecord::OnEvent;
    {
        ProfilerManager manager;
        manager.RegisterMarker(marker);
        manager.AddEventCallback(marker, node);
        manager.CreateRecorder(marker);
        EXPECT_NE(marker.GetId(), ProfilerMarker::kUnregisteredId);
    }
    EXPECT_EQ(marker.GetId(), ProfilerMarker::kUnregisteredId);
    EXPECT_EQ(marker.GetCallbackChain(), nullptr);
}
