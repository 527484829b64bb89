/*
 * Checks the services plugins reach through the interface registry: lookup by identifier, device
 * events and renderer type, reserved event ids, rendering event callbacks and the shader compiler
 * hooks. Most of this state belongs to the process, so the tests reset it where a reset function
 * exists and otherwise use fresh identifiers on each run. Plain recording functions append to
 * global vectors, whose contents show which callbacks ran and in what order. One test also starts
 * a null graphics device, to follow an event from the queueing call through the device to the
 * plugin's callback.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/PluginInterface/PluginGraphicsInterface.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"
#include "Runtime/PluginInterface/PluginRenderingEvents.h"
#include "Runtime/PluginInterface/ShaderPluginHooks.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"

namespace
{
// Compares addresses, so a plugin must get the engine's own table and not a copy of it. The third
// lookup uses the two-word form of the identifier.
TEST(PluginInterfaceRegistry, StartUpRegistersTheEngineInterfaces)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    ASSERT_NE(registry->FindInterface, nullptr);
    EXPECT_EQ(&GetPluginGraphicsInterface(), registry->FindInterface(&kPluginGraphicsInterfaceGUID));
    EXPECT_EQ(&GetPluginProfilerCallbacks(), registry->FindInterface(&kPluginProfilerCallbacksGUID));
    EXPECT_EQ(&GetPluginProfilerCallbacksV2(), registry->FindInterfaceByParts(kPluginProfilerCallbacksV2GUID.high, kPluginProfilerCallbacksV2GUID.low));
    // The XR pre-init table joins when a graphics device starts, so whether it is
    // here depends on what ran before; the XR module's tests check it.
    EXPECT_EQ(nullptr, registry->FindInterface(nullptr));
}

TEST(PluginInterfaceRegistry, FirstRegistrationWinsInEveryForm)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    // Registrations stay for the process: a repeated run registers other
    // identifiers (the pass in their high words' top bits).
    static int first = 0;
    // Only the addresses of first and second matter: they stand for two competing interfaces under
    // one identifier.
    static int second = 0;
    static uint64_t sPass = 0;
    // The first run adds 0 and the second adds 1 << 48, which turns 0x1111000000000001 into
    // 0x1112000000000001. The low digits that the neighbour checks rely on stay the same.
    const uint64_t pass = sPass++ << 48;
    // Shares its high word with byParts and differs only in the low word, so a lookup that
    // compared the high word alone would mix them up.
    const PluginInterfaceGUID byPointer{0x1111000000000001ull + pass, 0x2222000000000001ull};
    const PluginInterfaceGUID byParts{0x1111000000000001ull + pass, 0x2222000000000002ull};
    const PluginInterfaceGUID storedNull{0x1111000000000000ull + pass, 0xFFFFFFFFFFFFFFFFull};
    const uint64_t before = GetPluginInterfaceCount();

    // Each identifier is added in one form and then again in the other with a different pointer,
    // so the checks below show that both forms use one table and that the later call changes
    // nothing.
    registry->AddInterface(&byPointer, &first);
    registry->AddInterfaceByParts(byPointer.high, byPointer.low, &second);
    registry->AddInterfaceByParts(byParts.high, byParts.low, &first);
    registry->AddInterface(&byParts, &second);
    // A null interface still occupies its identifier, so the following call can't replace it with
    // second.
    registry->AddInterface(&storedNull, nullptr);
    registry->AddInterface(&storedNull, &second);
    registry->AddInterface(nullptr, &second);

    EXPECT_EQ(&first, registry->FindInterface(&byPointer));
    EXPECT_EQ(&first, registry->FindInterfaceByParts(byPointer.high, byPointer.low));
    EXPECT_EQ(&first, registry->FindInterface(&byParts));
    EXPECT_EQ(&first, registry->FindInterfaceByParts(byParts.high, byParts.low));
    EXPECT_EQ(nullptr, registry->FindInterface(&storedNull));
    // Seven calls leave three new entries: byPointer, byParts and storedNull. The repeats and the
    // null identifier add none.
    EXPECT_EQ(before + 3, GetPluginInterfaceCount());
    // Ordered by the high word, then the low word: neighbours are told apart.
    EXPECT_EQ(nullptr, registry->FindInterfaceByParts(byPointer.high, byPointer.low + 2));
    EXPECT_EQ(nullptr, registry->FindInterfaceByParts(byPointer.high + 1, byPointer.low));
}

std::vector<int32_t> gDeviceEvents;
void RecordDeviceEvent(int32_t eventType) { gDeviceEvents.push_back(eventType); }
// Unregisters itself while the event is being delivered. The added 100 tells its entries from
// those of the other recorder.
void RemoveSelfOnEvent(int32_t eventType)
{
    gDeviceEvents.push_back(100 + eventType);
    GetPluginGraphicsInterface().RemoveDeviceEventCallback(&RemoveSelfOnEvent);
}

TEST(PluginGraphicsInterface, RendererTypeAndDeviceEvents)
{
    const PluginGraphicsInterface& graphics = GetPluginGraphicsInterface();
    ResetGfxDeviceEventsForTests();
    gDeviceEvents.clear();
    EXPECT_EQ(kGfxRendererNull, graphics.GetRendererType());

    graphics.AddDeviceEventCallback(&RemoveSelfOnEvent);
    graphics.AddDeviceEventCallback(&RecordDeviceEvent);
    // The first callback removes itself during this event, and the second must still be reached:
    // the entries 100 and 0 both come from here. The initialize event is also the one that stores
    // renderer type 17.
    PluginsIssueDeviceEvent(nullptr, 17, kGfxDeviceEventInitialize);
    EXPECT_EQ(17, graphics.GetRendererType());
    // Other events leave the renderer type alone.
    PluginsIssueDeviceEvent(nullptr, 3, 1);
    EXPECT_EQ(17, graphics.GetRendererType());
    // The second removal finds nothing registered and must have no effect. Event 2 then reaches
    // nobody and is missing from the expected list.
    graphics.RemoveDeviceEventCallback(&RecordDeviceEvent);
    graphics.RemoveDeviceEventCallback(&RecordDeviceEvent);
    PluginsIssueDeviceEvent(nullptr, 17, 2);
    EXPECT_EQ((std::vector<int32_t>{100, 0, 1}), gDeviceEvents);
    ResetGfxDeviceEventsForTests();
}

TEST(PluginGraphicsInterface, EventIdsStartAfterTheEngineOwn)
{
    const PluginGraphicsInterface& graphics = GetPluginGraphicsInterface();
    ResetPluginEventIdsForTests();
    // The result rises by the number of ids requested: 12 for one id, then 12 + 3 = 15 for three.
    // A caller must not take it for the first id of its block, which would have been 13.
    EXPECT_EQ(12, graphics.ReserveEventIds(1));
    EXPECT_EQ(15, graphics.ReserveEventIds(3));
    ResetPluginEventIdsForTests();
    EXPECT_EQ(12, graphics.ReserveEventIds(1));
}

bool AnswerTrue(int32_t) { return true; }
bool AnswerFalse(int32_t) { return false; }
std::vector<uint64_t> gIssued;
// Adds both arguments, so two entries in the vector stand for one issued event.
void RecordIssue(uint64_t a, uint64_t b)
{
    gIssued.push_back(a);
    gIssued.push_back(b);
}

TEST(PluginRenderingEvents, QueriesByMode)
{
    ClearPluginEventCallbacksForTests();
    // With no callbacks registered the answer is false in each mode, even in the one that asks
    // whether no query is true. The values -1 and 3 lie outside the known modes.
    for (int32_t mode = -1; mode <= 3; ++mode)
        EXPECT_FALSE(InvokePluginEventCallbacks(5, mode)) << mode;

    struct Case
    {
        std::vector<PluginEventQueryFunction> queries;
        bool noneTrue;
        bool anyTrue;
    };
    // The second row shows that one true answer decides both modes, whatever the other query says.
    // The third shows that a missing query is passed over and does not count as an answer.
    const Case cases[] = {
        {{&AnswerFalse}, true, false},
        {{&AnswerFalse, &AnswerTrue}, false, true},
        {{nullptr, &AnswerTrue}, false, true},
    };
    for (const Case& c : cases)
    {
        ClearPluginEventCallbacksForTests();
        for (PluginEventQueryFunction query : c.queries)
            AddPluginEventCallbacks(&RecordIssue, query);
        EXPECT_EQ(c.noneTrue, InvokePluginEventCallbacks(5, kPluginEventQueryNoneTrue));
        EXPECT_EQ(c.anyTrue, InvokePluginEventCallbacks(5, kPluginEventQueryAnyTrue));
        // Notify gives false even when a query answers true, so its result carries no information.
        // Mode 3 is unknown and is false as well.
        EXPECT_FALSE(InvokePluginEventCallbacks(5, kPluginEventQueryNotify));
        EXPECT_FALSE(InvokePluginEventCallbacks(5, 3));
    }
    ClearPluginEventCallbacksForTests();
}

TEST(PluginRenderingEvents, IssueDirectlyAndOnTheDevice)
{
    ClearPluginEventCallbacksForTests();
    gIssued.clear();
    // One registration has no query and the other no issue function, so issuing an event has to
    // step over the null entry.
    AddPluginEventCallbacks(&RecordIssue, nullptr);
    AddPluginEventCallbacks(nullptr, &AnswerTrue);
    InvokePluginEventIssue(1, 2);
    // Without a device nothing is queued.
    InvokePluginEventIssueOnDevice(9);
    EXPECT_EQ((std::vector<uint64_t>{1, 2}), gIssued);

    // The null device runs the command as it receives it.
    GfxDeviceNull* device = InitializeGfxDevice() ? static_cast<GfxDeviceNull*>(&GetRealGfxDevice()) : nullptr;
    ASSERT_NE(device, nullptr);
    // Switched on after start-up, so the log holds the one command issued next.
    device->SetLogging(true);
    InvokePluginEventIssueOnDevice(9);
    ASSERT_EQ(device->GetLoggedCalls().size(), 1u);
    EXPECT_EQ(device->GetLoggedCalls()[0].op, GfxDeviceOp::kInsertCustomMarkerCallback);
    EXPECT_EQ(device->GetLoggedCalls()[0].line, "InsertCustomMarkerCallback 9");
    DestroyGfxDevice();
    // The pair 9, 0 comes from the device: by this route the second argument arrives as 0. The
    // earlier call without a device left no trace.
    EXPECT_EQ((std::vector<uint64_t>{1, 2, 9, 0}), gIssued);
    ClearPluginEventCallbacksForTests();
}

TEST(ShaderPluginHooks, MasksAndReservedKeywords)
{
    ResetShaderPluginHooksForTests();
    // Every bit is set, so the check would report a touch if even one keyword were reserved.
    uint64_t keywords[kReservedKeywordWords] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
    EXPECT_FALSE(KeywordsTouchReservedKeywords(keywords));
    EXPECT_FALSE(ShaderPluginMaskListHasFirstBit(0));
    EXPECT_FALSE(ShaderPluginMaskListHasSecondBit(0));

    // The first mask gets bit 0 and the second gets bit 31, the highest of 32. Asking for bit 32
    // must answer false and not wrap round to bit 0.
    AddShaderPluginMasks(0x1, 0x80000000u);
    EXPECT_TRUE(ShaderPluginMaskListHasFirstBit(0));
    EXPECT_FALSE(ShaderPluginMaskListHasFirstBit(31));
    EXPECT_TRUE(ShaderPluginMaskListHasSecondBit(31));
    EXPECT_FALSE(ShaderPluginMaskListHasSecondBit(32));

    QuarnShaderCompilerExtPluginConfigure* configure = GetShaderCompilerExtPluginConfigure();
    ASSERT_NE(configure, nullptr);
    // A null name reserves nothing, as the complement check at the end confirms.
    configure->AddReservedKeyword(nullptr);
    // Masks are combined with OR, including the one added before: 0x1 | 0x5 | 0x2 = 0x7.
    configure->AddFirstMask(0x5);
    configure->AddFirstMask(0x2);
    EXPECT_EQ(0x7u, configure->GetFirstMask());
    // Created here to learn which bit the keyword has. The upper bound must hold before the index
    // is used, or index / 64 could point past the array.
    const int32_t index = GetOrCreateGlobalKeywordIndex("PLUGIN_RESERVED_KEYWORD");
    ASSERT_GE(index, 0);
    ASSERT_LT(index, static_cast<int32_t>(kReservedKeywordBits));
    configure->AddReservedKeyword("PLUGIN_RESERVED_KEYWORD");
    for (uint64_t& word : keywords)
        word = 0;
    // The word is index / 64 and the bit index % 64: an index of 70 would be bit 6 of word 1.
    keywords[index / 64] = uint64_t(1) << (index % 64);
    EXPECT_TRUE(KeywordsTouchReservedKeywords(keywords));
    // Now every bit but the reserved one is set, and the answer must turn false. This proves that
    // only that single keyword is reserved.
    keywords[index / 64] = ~keywords[index / 64];
    EXPECT_FALSE(KeywordsTouchReservedKeywords(keywords));
    ResetShaderPluginHooksForTests();
}

// A keyword the full global map cannot take cannot be reserved and touches nothing.
TEST(ShaderPluginHooks, KeywordBeyondTheSetIsIgnored)
{
    ResetShaderPluginHooksForTests();
    char name[32];
    // Fills the global map until it refuses a name. Keywords created earlier in the process take
    // up room too, so the number of fillers needed varies. The break leaves the refused name in
    // the buffer for the steps below.
    for (int32_t i = 0; i < static_cast<int32_t>(kReservedKeywordBits); ++i)
    {
        snprintf(name, sizeof(name), "PLUGIN_FILLER_%d", i);
        if (GetOrCreateGlobalKeywordIndex(name) < 0)
            break;
    }
    ASSERT_EQ(GetOrCreateGlobalKeywordIndex(name), -1);
    GetShaderCompilerExtPluginConfigure()->AddReservedKeyword(name);
    // All bits are set, so a bit reserved by mistake for the refused keyword would show up.
    const uint64_t keywords[kReservedKeywordWords] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
    EXPECT_FALSE(KeywordsTouchReservedKeywords(keywords));
    // The map is full at this point. Without the reset, later tests in the process could not
    // create keywords.
    ResetGlobalKeywordMap();
}
}
