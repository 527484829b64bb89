// Plug-in commands call only callbacks registered in this process, with the
// parameter blocks byte for byte; ids that are not registered (never were,
// no longer are, or of another kind) do nothing.
#include <cstring>
#include "Runtime/Graphics/CommandBuffer/RenderingPluginCallbacks.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"

namespace RenderingPluginCommandsTests
{
// Records what plug-in callbacks receive and compares it with what the recorded commands should
// deliver. The four callbacks are plain functions with no link to the fixture, so they append to
// one global list, gCalls. SetUp registers one callback of each kind and keeps the ids; a test
// records commands with those ids, Run executes the buffer, and the assertions read gCalls. Run
// leaves the commands recorded, so a test that loops must clear both the buffer and gCalls between
// rounds.
struct PluginCall
{
    std::string kind;
    int32_t eventID = 0;
    uintptr_t data = 0;
    std::vector<uint8_t> block;
};
std::vector<PluginCall> gCalls;

void OnEvent(int32_t eventID)
{
    gCalls.push_back({"event", eventID, 0, {}});
}
// The pointer is kept as a number and never dereferenced, so a test may send a made-up value such
// as 0xABCD.
void OnEventAndData(int32_t eventID, void* data)
{
    gCalls.push_back({"event and data", eventID, reinterpret_cast<uintptr_t>(data), {}});
}
// Copies the bytes during the call, so the comparison after Run does not depend on how long the
// block lives.
void OnBlit(const uint8_t* block)
{
    gCalls.push_back({"blit", 0, 0, std::vector<uint8_t>(block, block + kRenderingPluginBlitBlockBytes)});
}
void OnTextureUpdate(int32_t eventID, void* data)
{
    // The void pointer carries no length: 48 must match the size of the expected vector in the
    // texture-update test.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    gCalls.push_back({"texture update", eventID, 0, std::vector<uint8_t>(bytes, bytes + 48)});
}

// Copies with memcpy, so the offset needs no alignment for T. The caller keeps offset + sizeof(T)
// within the block; nothing grows it.
template <class T>
void Put(std::vector<uint8_t>& block, size_t offset, T value)
{
    std::memcpy(block.data() + offset, &value, sizeof(value));
}

class RenderingPluginCommandsTest : public CommandBufferTest
{
protected:
    void SetUp() override
    {
        CommandBufferTest::SetUp();
        // gCalls outlives each fixture, so entries of an earlier test would otherwise show up in
        // this one.
        gCalls.clear();
        m_Event = RegisterRenderingPluginEvent(&OnEvent);
        m_EventAndData = RegisterRenderingPluginEventAndData(&OnEventAndData);
        m_Blit = RegisterRenderingPluginCustomBlit(&OnBlit);
        m_TextureUpdate = RegisterRenderingPluginTextureUpdate(&OnTextureUpdate);
    }
    void TearDown() override
    {
        // Runs for m_Event too when a test has already unregistered it, so unregistering an id
        // twice has to be harmless.
        for (uint64_t id : {m_Event, m_EventAndData, m_Blit, m_TextureUpdate})
            UnregisterRenderingPluginCallback(id);
        CommandBufferTest::TearDown();
    }
    // Gives the kinds in call order. Tests assert on this list first, which also proves that
    // gCalls[0] exists before they index it.
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const PluginCall& call : gCalls)
            kinds.push_back(call.kind);
        return kinds;
    }

    uint64_t m_Event = 0, m_EventAndData = 0, m_Blit = 0, m_TextureUpdate = 0;
};

TEST_F(RenderingPluginCommandsTest, EventsCarryTheirIdAndDataToTheRegisteredCallbackOnly)
{
    Record().IssuePluginEvent(m_Event, 11);
    Record().Write(kRenderingCommandIssuePluginEventAndData, IssuePluginEventAndDataRecord{m_EventAndData, 12, 0xABCD});
    // Another kind's id, an id never handed out, and an address.
    Record().IssuePluginEvent(m_EventAndData, 13);
    Record().IssuePluginEvent(999999, 14);
    Record().IssuePluginEvent(reinterpret_cast<uintptr_t>(&OnEvent), 15);
    // The mismatch in the other direction: an event id sent through the event-and-data command. Of
    // the commands 11 to 16 only 11 and 12 may arrive.
    Record().Write(kRenderingCommandIssuePluginEventAndData, IssuePluginEventAndDataRecord{m_Event, 16, 0});
    ScopedLogCapture capture;
    Run();
    ASSERT_EQ(Kinds(), (std::vector<std::string>{"event", "event and data"}));
    EXPECT_EQ(gCalls[0].eventID, 11);
    EXPECT_EQ(gCalls[1].eventID, 12);
    EXPECT_EQ(gCalls[1].data, 0xABCDu);
    EXPECT_EQ(capture.Count(), 0u) << "ids that name nothing do nothing, silently";

    // The buffer is not cleared, so the second Run replays the same six commands; only command 12
    // still finds its callback.
    gCalls.clear();
    UnregisterRenderingPluginCallback(m_Event);
    Run();
    EXPECT_EQ(Kinds(), std::vector<std::string>{"event and data"}) << "an unregistered callback is not called";
}

TEST_F(RenderingPluginCommandsTest, TheCustomBlitBlockIsByteExact)
{
    RenderTexture* source = MakeTarget(kGraphicsFormatRGBA8UNorm);
    RenderTexture* colorDestination = MakeTarget(kGraphicsFormatRGBA8UNorm);
    RenderTexture* depthDestination = MakeTarget(kGraphicsFormatDepthAuto);
    // The surface pointer expected in the block is the colour surface for a colour target, the
    // depth surface for a depth target and null without a target.
    struct Case
    {
        RenderTexture* destination;
        const RenderSurfaceBase* surface;
    } cases[] = {
        {colorDestination, colorDestination->GetColorSurface()},
        {depthDestination, depthDestination->GetDepthSurface()},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destination ? c.destination->GetInstanceID() : 0);
        Buffer().Clear();
        gCalls.clear();
        const RenderTargetObjectRef from{0, -1, source->GetInstanceID()};
        // Without a destination: the camera target type, absent without a camera.
        const RenderTargetObjectRef to = c.destination ? RenderTargetObjectRef{0, -1, c.destination->GetInstanceID()} : RenderTargetObjectRef{2, -1, 0};
        Record().Write(kRenderingCommandIssuePluginCustomBlit, IssuePluginCustomBlitRecord{m_Blit, 0x11223344u, from, to, 0x55u, 0x66u});
        Run();
        // Starting from zeros makes the gaps part of the check: bytes 4 to 7 and 28 to 47 must
        // arrive as zero.
        std::vector<uint8_t> expected(48, 0);
        Put<uint32_t>(expected, 0, uint32_t(source->GetTextureID()));
        Put<uint64_t>(expected, 8, uint64_t(reinterpret_cast<uintptr_t>(c.surface)));
        Put<uint32_t>(expected, 16, 0x11223344u);
        Put<uint32_t>(expected, 20, 0x55u);
        Put<uint32_t>(expected, 24, 0x66u);
        ASSERT_EQ(Kinds(), std::vector<std::string>{"blit"});
        EXPECT_EQ(gCalls[0].block, expected);
    }
}

TEST_F(RenderingPluginCommandsTest, TheTextureUpdateBlockIsByteExactForBothVersions)
{
    struct Case
    {
        uint8_t version;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*fill)(std::vector<uint8_t>& block);
    } cases[] = {
        {0,
         [](std::vector<uint8_t>& block) {
             // Version 0 packs both values as 32 bits: 0xCAFE at 16, then 77 at 20.
             Put<uint32_t>(block, 16, 0xCAFEu);
             Put<uint32_t>(block, 20, 77u);
         }},
        {1,
         [](std::vector<uint8_t>& block) {
             // Version 1 marks itself in byte 0 and widens 77 to 64 bits at 16, which moves 0xCAFE
             // to 24.
             Put<uint8_t>(block, 0, 1);
             Put<uint64_t>(block, 16, 77u);
             Put<uint32_t>(block, 24, 0xCAFEu);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.version));
        Buffer().Clear();
        gCalls.clear();
        Record().Write(kRenderingCommandIssuePluginTextureUpdate, IssuePluginTextureUpdateRecord{m_TextureUpdate, 77u, 0xCAFEu, c.version});
        Record().Write(kRenderingCommandIssuePluginTextureUpdate, IssuePluginTextureUpdateRecord{m_Blit, 77u, 0xCAFEu, c.version});
        Run();
        std::vector<uint8_t> expected(48, 0);
        c.fill(expected);
        ASSERT_EQ(Kinds(), std::vector<std::string>{"texture update"}) << "the blit callback's id is no texture-update callback";
        EXPECT_EQ(gCalls[0].block, expected);
    }
}
} // namespace RenderingPluginCommandsTests
