#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <xxhash.h>
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include "Modules/QuarnAnalytics/Dispatcher/EventContainer.h"
#include "Platform/Device/PlatformPaths.h"

namespace EventContainerTests
{
uint64_t gWallMs = 0;
uint64_t gMonotonicMs = 0;
uint64_t FakeWallMs() { return gWallMs; }
uint64_t FakeMonotonicMs() { return gMonotonicMs; }

std::vector<std::string> gBackupMarks;
bool RecordBackupMark(const char* path, bool exclude)
{
    if (exclude)
        gBackupMarks.push_back(path);
    return true;
}

constexpr uint64_t kSeconds = 1700000000;

class EventContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-archive-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        gWallMs = kSeconds * 1000 + 123;
        gMonotonicMs = 5000;
        SetAnalyticsClockSourcesForTests(&FakeWallMs, &FakeMonotonicMs);
        gBackupMarks.clear();
        SetBackupExclusionRecorderForTests(&RecordBackupMark);
    }
    void TearDown() override
    {
        SetBackupExclusionRecorderForTests(nullptr);
        SetAnalyticsClockSourcesForTests(nullptr, nullptr);
        std::filesystem::remove_all(m_Root);
    }

    core::string Root() const { return core::string(m_Root.c_str()); }
    std::string Path(const std::string& folder, const char* file) const { return m_Root + "/" + folder + "/" + file; }
    std::string ReadFile(const std::string& folder, const char* file) const
    {
        std::ifstream in(Path(folder, file), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& folder, const char* file) const { return std::filesystem::exists(Path(folder, file)); }
    void WriteFile(const std::string& folder, const char* file, const std::string& text) const
    {
        std::filesystem::create_directories(m_Root + "/" + folder);
        std::ofstream out(Path(folder, file), std::ios::binary);
        out << text;
    }

    // Three events with flags 0, 2, 0 under a header and the key "2".
    void FillThree(EventContainer& container)
    {
        container.SetRoot(Root());
        container.SetSessionHeader(core::string(kHeader));
        container.SetGroupKey(core::string("2"));
        container.AddEvent(core::string(R"({"a":1})"), 0);
        container.AddEvent(core::string(R"({"b":2})"), 2);
        container.AddEvent(core::string(R"({"c":3})"), 0);
    }

    static constexpr const char* kHeader = R"({"sessionid":7})";
    std::string m_Root;
};

std::string Text(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

TEST(AnalyticsClock, StartsFromTheWallClockThenFollowsTheMonotonicOne)
{
    gWallMs = 1000000;
    gMonotonicMs = 50;
    SetAnalyticsClockSourcesForTests(&FakeWallMs, &FakeMonotonicMs);
    EXPECT_EQ(GetAnalyticsClockMs(), 1000000u);
    gMonotonicMs = 1050;
    gWallMs = 99999999; // the system time is set forward
    EXPECT_EQ(GetAnalyticsClockMs(), 1001000u);
    gWallMs = 10; // and back
    gMonotonicMs = 1051;
    EXPECT_EQ(GetAnalyticsClockMs(), 1001001u);
    SetAnalyticsClockSourcesForTests(nullptr, nullptr);
}

TEST_F(EventContainerTest, AnIdIsSecondsTimes100000PlusACounterThatAdvancesPerContainer)
{
    EventContainer first;
    EventContainer second;
    EXPECT_EQ(first.GetId(), 0u);
    first.AddEvent(core::string("{}"), 0);
    second.AddEvent(core::string("{}"), 0);
    const uint64_t firstId = first.GetId();
    first.AddEvent(core::string("{}"), 0);
    EXPECT_EQ(first.GetId(), firstId); // kept by later events
    for (const EventContainer* container : {&first, &second})
    {
        EXPECT_EQ(container->GetSeconds(), kSeconds);
        EXPECT_EQ(container->GetId(), kSeconds * 100000 + container->GetCounter());
    }
    EXPECT_EQ(second.GetId() / 100000, first.GetId() / 100000);
    EXPECT_NE(second.GetId() % 100000, first.GetId() % 100000);
    EXPECT_EQ(static_cast<uint16_t>(first.GetCounter() + 1), second.GetCounter());
    first.Reset();
    EXPECT_EQ(first.GetId(), 0u);
    EXPECT_EQ(first.GetEventCount(), 0u);
    EXPECT_FALSE(first.IsDirty());
}

TEST_F(EventContainerTest, FolderNamesCarryTheIdAndTheSessionHash)
{
    const uint32_t hash = XXH32(kHeader, strlen(kHeader), 0x8F37154B);
    EXPECT_EQ(ComputeEventContainerSessionHash(core::string(kHeader)), hash);
    const uint64_t id = 1700000000ull * 100000 + 4242;
    const core::string name = MakeEventContainerFolderName(id, 0x0000ABCD);
    EXPECT_EQ(Text(name), "170000000004242.0000abcd");

    struct Case
    {
        std::string name;
        uint64_t id;
        uint32_t seconds;
        uint16_t counter;
        uint32_t hash;
    };
    const Case cases[] = {
        {Text(name), id, 1700000000, 4242, 0xABCD},
        {Text(MakeEventContainerFolderName(id + 1, hash)), id + 1, 1700000000, 4243, hash},
        {"170000000000001", 170000000000001ull, 1700000000, 1, 0}, // no '.': hash 0
        {"12.ffffffff", 12, 0, 12, 0xFFFFFFFFu},
    };
    char buffer[64];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EventContainer container;
        container.SetRoot(Root());
        container.Load(core::string(c.name.c_str()), buffer, sizeof(buffer));
        EXPECT_EQ(container.GetId(), c.id);
        EXPECT_EQ(container.GetSeconds(), c.seconds);
        EXPECT_EQ(container.GetCounter(), c.counter);
        EXPECT_EQ(container.GetSessionHash(), c.hash);
    }
}

TEST_F(EventContainerTest, TheFirstSaveWritesEveryFileAndMarksEachForBackupExclusion)
{
    EventContainer container;
    FillThree(container);
    ASSERT_TRUE(container.Save());
    EXPECT_FALSE(container.IsDirty());
    EXPECT_FALSE(container.IsHeaderDirty());
    const std::string folder = Text(container.GetFolderName());
    EXPECT_EQ(folder, Text(MakeEventContainerFolderName(container.GetId(), ComputeEventContainerSessionHash(core::string(kHeader)))));
    EXPECT_EQ(ReadFile(folder, "e"), std::string("(s)|") + kHeader + "\n(g)|2\n{\"a\":1}\n(2){\"b\":2}\n{\"c\":3}\n");
    EXPECT_EQ(ReadFile(folder, "s"), kHeader);
    EXPECT_EQ(ReadFile(folder, "g"), "2");
    EXPECT_EQ(ReadFile(folder, "c"), "3");
    EXPECT_FALSE(Exists(folder, "p"));
    const std::set<std::string> marked(gBackupMarks.begin(), gBackupMarks.end());
    const std::set<std::string> expected = {Path(folder, "s"), Path(folder, "g"), Path(folder, "c"), Path(folder, "e")};
    EXPECT_EQ(marked, expected);
}

TEST_F(EventContainerTest, ASaveWithoutHeaderChangeRewritesOnlyPositionCountAndEvents)
{
    EventContainer container;
    FillThree(container);
    ASSERT_TRUE(container.Save());
    const std::string folder = Text(container.GetFolderName());
    std::filesystem::remove(Path(folder, "s"));
    std::filesystem::remove(Path(folder, "g"));
    gBackupMarks.clear();
    container.SetReadPosition(1);
    container.AddEvent(core::string(R"({"d":4})"), 5);
    ASSERT_TRUE(container.Save());
    EXPECT_EQ(Text(container.GetFolderName()), folder);
    EXPECT_FALSE(Exists(folder, "s"));
    EXPECT_FALSE(Exists(folder, "g"));
    EXPECT_EQ(ReadFile(folder, "p"), "1");
    EXPECT_EQ(ReadFile(folder, "c"), "4");
    EXPECT_EQ(ReadFile(folder, "e"), std::string("(s)|") + kHeader + "\n(g)|2\n{\"a\":1}\n(2){\"b\":2}\n{\"c\":3}\n(5){\"d\":4}\n");
    const std::set<std::string> marked(gBackupMarks.begin(), gBackupMarks.end());
    EXPECT_EQ(marked, (std::set<std::string>{Path(folder, "p"), Path(folder, "c"), Path(folder, "e")}));
}

TEST_F(EventContainerTest, AFirstSaveMeetingALeftoverFolderTakesTheNextIdAndLeavesItsBytes)
{
    EventContainer container;
    FillThree(container);
    const std::string taken = Text(MakeEventContainerFolderName(container.GetId(), ComputeEventContainerSessionHash(core::string(kHeader))));
    const std::string leftover = "(s)|old\n{\"undelivered\":1}\n{\"undelivered\":2}\n{\"undelivered\":3}\n{\"undelivered\":4}\n";
    WriteFile(taken, "e", leftover);
    WriteFile(taken, "s", "old");
    ASSERT_TRUE(container.Save());
    const std::string folder = Text(container.GetFolderName());
    EXPECT_NE(folder, taken);
    EXPECT_EQ(container.GetId() / 100000, kSeconds);
    EXPECT_EQ(ReadFile(taken, "e"), leftover);
    EXPECT_EQ(ReadFile(taken, "s"), "old");
    EXPECT_EQ(ReadFile(folder, "c"), "3");
}

TEST_F(EventContainerTest, ASaveTruncatesALongerOlderFile)
{
    // The last line has no line feed: it is dropped on load, so the rewrite is shorter.
    WriteFile("100.00000000", "e", "(s)|h\nA\nBBBBBBBBBBBBBBBB");
    char buffer[16];
    EventContainer container;
    container.SetRoot(Root());
    ASSERT_TRUE(container.Load(core::string("100.00000000"), buffer, sizeof(buffer)));
    container.AddEvent(core::string("C"), 0);
    ASSERT_TRUE(container.Save());
    EXPECT_EQ(ReadFile("100.00000000", "e"), "(s)|h\nA\nC\n");
}

TEST_F(EventContainerTest, LoadRejoinsLinesCutAcrossBlocksWhateverTheBufferSize)
{
    const std::string lines = "(s)|{\"session\":1}\n(g)|key\n{\"first\":1}\n\n(7)\n(x)abc\n(12)(3)x\n(9\n" +
                              std::string(40, 'z') + "\n(0)zero\nlast without feed";
    WriteFile("5.00000001", "e", lines);
    WriteFile("5.00000001", "s", "{\"session\":1}");
    WriteFile("5.00000001", "g", "key");
    WriteFile("5.00000001", "p", "2");
    const std::vector<std::string> expectedEvents = {"{\"first\":1}", "", "(x)abc", "(3)x", "(9", std::string(40, 'z'), "zero"};
    const std::vector<uint32_t> expectedFlags = {0, 7, 0, 12, 0, 0, 0};
    for (const uint64_t size : {1u, 7u, 2048u})
    {
        SCOPED_TRACE(size);
        std::vector<char> buffer(size);
        EventContainer container;
        container.SetRoot(Root());
        ASSERT_TRUE(container.Load(core::string("5.00000001"), buffer.data(), size));
        EXPECT_EQ(Text(container.GetHeaderCopy()), "{\"session\":1}");
        EXPECT_EQ(Text(container.GetGroupKeyCopy()), "key");
        EXPECT_EQ(Text(container.GetSessionHeader()), "{\"session\":1}");
        EXPECT_EQ(Text(container.GetGroupKey()), "key");
        std::vector<std::string> events;
        for (const core::string& event : container.GetEvents())
            events.push_back(Text(event));
        EXPECT_EQ(events, expectedEvents);
        EXPECT_EQ(std::vector<uint32_t>(container.GetEventFlags().begin(), container.GetEventFlags().end()), expectedFlags);
        EXPECT_EQ(container.GetReadPosition(), 2u);
        EXPECT_FALSE(container.IsDirty());
    }
}

TEST_F(EventContainerTest, EveryEventReloadsAsItWasSavedWhateverItsTextAndFlags)
{
    const std::vector<std::pair<std::string, uint32_t>> events = {
        {"{\"a\":1}", 0}, {"", 0}, {"", 4}, {"(5)x", 0}, {"(s)|{}", 0}, {"(g)|key", 0}, {"(x", 0}, {"(2)y", 3}, {"{\"z\":2}", 1}};
    EventContainer saved;
    saved.SetRoot(Root());
    saved.SetSessionHeader(core::string(kHeader));
    for (const auto& [text, flags] : events)
        saved.AddEvent(core::string(text.c_str(), text.size()), flags);
    ASSERT_TRUE(saved.Save());
    EventContainer loaded;
    loaded.SetRoot(Root());
    char buffer[2048];
    ASSERT_TRUE(loaded.Load(saved.GetFolderName(), buffer, sizeof(buffer)));
    ASSERT_EQ(loaded.GetEvents().size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(Text(loaded.GetEvents()[i]), events[i].first) << i;
        EXPECT_EQ(loaded.GetEventFlags()[i], events[i].second) << i;
    }
    EXPECT_EQ(Text(loaded.GetHeaderCopy()), kHeader) << "no event stands in for the header";
    EXPECT_TRUE(loaded.GetGroupKeyCopy().empty());
}

TEST_F(EventContainerTest, LoadFailsWithoutHeaderAndEventsAndBoundsTheReadPosition)
{
    char buffer[2048];
    EventContainer container;
    container.SetRoot(Root());
    WriteFile("1.00000000", "e", "");
    EXPECT_FALSE(container.Load(core::string("1.00000000"), buffer, sizeof(buffer)));
    EXPECT_FALSE(container.Load(core::string("2.00000000"), buffer, sizeof(buffer))); // no folder
    EXPECT_FALSE(container.Load(core::string(".."), buffer, sizeof(buffer)));

    struct Case
    {
        const char* position;
        uint64_t expected;
    };
    const Case cases[] = {{"2", 2}, {"-5", 0}, {"99", 3}, {"junk", 0}, {" 3", 3}};
    WriteFile("3.00000000", "e", "a\nb\nc\n"); // no "s": the events alone load
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        WriteFile("3.00000000", "p", c.position);
        ASSERT_TRUE(container.Load(core::string("3.00000000"), buffer, sizeof(buffer)));
        EXPECT_EQ(container.GetEventCount(), 3u);
        EXPECT_EQ(container.GetReadPosition(), c.expected);
    }
}

TEST_F(EventContainerTest, SavePositionWritesOnlyThePositionFile)
{
    EventContainer container;
    container.SetRoot(Root());
    EXPECT_FALSE(container.SavePosition()); // no folder yet
    FillThree(container);
    ASSERT_TRUE(container.Save());
    container.SetReadPosition(2);
    ASSERT_TRUE(container.SavePosition());
    EXPECT_EQ(ReadFile(Text(container.GetFolderName()), "p"), "2");
}

TEST_F(EventContainerTest, ArchiveOperationsWorkOnContainerFolders)
{
    WriteFile("10.00000001", "e", "a\n");
    WriteFile("11.00000002", "e", "b\n");
    const dynamic_array<core::string> names = ListArchive(Root());
    std::set<std::string> listed;
    for (const core::string& name : names)
        listed.insert(Text(name));
    EXPECT_EQ(listed, (std::set<std::string>{"10.00000001", "11.00000002"}));

    EXPECT_FALSE(HasDeletionMark(Root(), core::string("10.00000001")));
    EXPECT_TRUE(MarkForDeletion(Root(), core::string("10.00000001")));
    EXPECT_TRUE(HasDeletionMark(Root(), core::string("10.00000001")));
    EXPECT_EQ(ReadFile("10.00000001", "d"), "");
    EXPECT_TRUE(DeleteContainerFolder(Root(), core::string("10.00000001")));
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/10.00000001"));
    // Names that would leave the archive folder are refused.
    for (const char* name : {"", ".", "..", "../x", "a/b"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DeleteContainerFolder(Root(), core::string(name)));
        EXPECT_FALSE(MarkForDeletion(Root(), core::string(name)));
    }
    EXPECT_TRUE(std::filesystem::exists(m_Root + "/11.00000002/e"));
    EXPECT_EQ(ListArchive(core::string((m_Root + "/missing").c_str())).size(), 0u);
}
} // namespace EventContainerTests
