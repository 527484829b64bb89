// Message-method caches built from managed classes: slot rules and their
// texts, script kinds, derived overrides, module slots and their checkers,
// execution orders and the creation callbacks.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Builds method caches directly from classes of the test image and checks which slot each method
// fills, which text is logged for a refused one, and which type, key and order the cache carries.
// A test looks up a class with Class(), wraps the populated cache in the releasing Cache struct
// and compares slots by method name or declaring class. Log captures are opened before the cache
// is built, because the slot errors are raised while it is populated. Module slots and global
// callbacks are shared state that outlives a cache, so they are undone after use.
class KavexScriptCacheTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before the object model starts, and gtest then skips
        // the test body.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
    }
    void TearDown() override
    {
        // Slots registered by a test are static. Without this reset, a checker put on slot 21
        // would still run for the caches of later tests.
        KavexScriptCache::ResetModuleSlotsForTests();
        ObjectModelTest::TearDown();
    }

    static ScriptingClassPtr Class(const char* name, const char* nameSpace = "KavexTests")
    {
        return Scripting::GetClassFromName(Scripting::OpenAssembly(KavexTests::kImage), nameSpace, name);
    }

    // A populated cache that releases itself.
    struct Cache
    {
        // The returned cache carries one reference, which the destructor gives back. An order of 0
        // means that none was given.
        explicit Cache(ScriptingClassPtr klass, int32_t order = 0) : cache(KavexScriptCache::PopulateMethods(klass, nullptr, order)) {}
        ~Cache() { cache->Release(); }
        KavexScriptCache* operator->() const { return cache; }
        // An empty slot gives null, so tests check a filled slot with EXPECT_STREQ and an empty
        // one with EXPECT_EQ against nullptr.
        const char* SlotName(int32_t slot) const
        {
            ScriptingMethodPtr method = cache->GetMethod(slot);
            return method ? Scripting::GetMethodName(method) : nullptr;
        }
        KavexScriptCache* cache;
    };
};

TEST_F(KavexScriptCacheTest, ScriptKindsFollowTheClass)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t type;
    };
    // One class for each outcome. The null class is a valid input too and still gets a cache.
    const Case cases[] = {
        {nullptr, kScriptTypeNoClass},
        {Class("AbstractScript"), kScriptTypeAbstract},
        {Class("NotAScript"), kScriptTypeNotDerived},
        {Class("Plain"), kScriptTypeKavexBehaviour},
        {Class("Asset"), kScriptTypeScriptableObject},
    };
    for (const Case& c : cases)
    {
        Cache cache(c.klass);
        EXPECT_EQ(cache->scriptType, c.type);
        // The key is the bitwise complement of the class pointer, so the null class has the key
        // 0xFFFFFFFFFFFFFFFF.
        EXPECT_EQ(cache->GetKey(), ~reinterpret_cast<uint64_t>(c.klass));
        // Types below zero are the ones without usable methods: their method array is empty, not
        // filled with null slots.
        if (c.type < 0)
        {
            EXPECT_TRUE(cache->methods.empty());
        }
    }
}

TEST_F(KavexScriptCacheTest, PlainMethodsFillTheirSlotsAndStaticOnesAreIgnored)
{
    ScopedLogCapture capture;
    Cache cache(Class("Plain"));
    // The static OnEnable of Plain is passed over silently; it is not an error.
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_STREQ(cache.SlotName(kSlotUpdate), "Update");
    EXPECT_STREQ(cache.SlotName(kSlotAwake), "Awake");
    // OnEnable exists on the class but only as a static method, while LateUpdate is not declared
    // at all. Both leave the slot empty.
    EXPECT_EQ(cache.SlotName(kSlotOnEnable), nullptr);
    EXPECT_EQ(cache.SlotName(kSlotLateUpdate), nullptr);
}

TEST_F(KavexScriptCacheTest, UpdateWithAParameterGetsNoSlotAndOneError)
{
    ScopedLogCapture capture;
    Cache cache(Class("ParamUpdate"));
    EXPECT_EQ(cache.SlotName(kSlotUpdate), nullptr);
    // Must be a fatal check, as the next line reads entry 0.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Script error (ParamUpdate): Update() can not take parameters.");
}

TEST_F(KavexScriptCacheTest, StartAsCoroutineFillsOnlyTheCoroutineSlotWhileUpdateIsReported)
{
    ScopedLogCapture capture;
    Cache cache(Class("CoroutineStart"));
    // Start returns an IEnumerator, so it goes to the coroutine slot and the plain Start slot
    // stays empty. A caller has to look at both slots.
    EXPECT_EQ(cache.SlotName(kSlotStart), nullptr);
    EXPECT_STREQ(cache.SlotName(kSlotStartCoroutine), "Start");
    EXPECT_EQ(cache.SlotName(kSlotUpdate), nullptr);
    // Update has the same return type as Start, yet only Update is refused. The count of one shows
    // that Start was accepted without a message.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Script error (CoroutineStart): Update() can not be a coroutine.");
}

TEST_F(KavexScriptCacheTest, DerivedAwakeWinsAndBaseMethodsStayVisible)
{
    Cache cache(Class("DerivedScript"));
    ScriptingMethodPtr awake = cache->GetMethod(kSlotAwake);
    ASSERT_NE(awake, nullptr);
    // Both classes name the method Awake, so only the declaring class tells which one was taken.
    EXPECT_EQ(Scripting::GetMethodClass(awake), Class("DerivedScript"));
    ASSERT_NE(cache->GetMethod(kSlotOnEnable), nullptr);
    // DerivedScript declares no OnEnable; the slot is filled from its base class.
    EXPECT_EQ(Scripting::GetMethodClass(cache->GetMethod(kSlotOnEnable)), Class("BaseScript"));
}

TEST_F(KavexScriptCacheTest, OnRenderImageWithOneParameterIsReportedWithTheCountText)
{
    ScopedLogCapture capture;
    Cache cache(Class("OneParamRenderImage"));
    EXPECT_EQ(cache->GetMethod(kSlotOnRenderImage), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    // The method takes one parameter where two are needed, so it is dropped and the text names the
    // count, not the types.
    EXPECT_EQ(capture.Entry(0).message,
              "Script error (OneParamRenderImage): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored.");
}

TEST_F(KavexScriptCacheTest, CheckParametersNamesTheExpectedClassesWithoutABlank)
{
    ScriptingClassPtr klass = Class("ParamUpdate");
    ScriptingMethodPtr method = Scripting::GetMethod(klass, "Update");
    // Update takes an int32, which does not match Plain. The number of parameters agrees, so the
    // refusal is about the type alone.
    ScriptingClassPtr expected[1] = {Class("Plain")};
    ScopedLogCapture capture;
    EXPECT_FALSE(KavexScriptCache::CheckParameters(method, klass, expected, 1, nullptr, nullptr));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Script error(ParamUpdate): Update.\n"
                                        "The function parameters have to be of type: Plain.\nThe function will be ignored.");
    // A System.Object parameter takes any expected class.
    capture.Clear();
    // This method also has exactly one parameter, declared as the root object class, so the same
    // expected array now passes and nothing is logged.
    ScriptingClassPtr renderImage = Class("OneParamRenderImage");
    EXPECT_TRUE(KavexScriptCache::CheckParameters(Scripting::GetMethod(renderImage, "OnRenderImage"), renderImage, expected, 1,
                                                  nullptr, nullptr));
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(KavexScriptCacheTest, ModuleSlotUsesItsCheckerWhoseAnswerReplacesTheMethod)
{
    // A lambda without captures can reach the counter only because it is static. It is set to 0
    // again so that a repeated run in one process starts fresh.
    static int calls = 0;
    calls = 0;
    KavexScriptCache::RegisterMessageSlot(21, [](ScriptingMethodPtr method, ScriptingClassPtr, Object*, ScriptingManager*) {
        ++calls;
        return method;
    }, "OnStateEnter");
    {
        Cache cache(Class("StateScript"));
        // StateScript has one OnStateEnter, so populating its cache asks the checker once.
        EXPECT_EQ(calls, 1);
        EXPECT_STREQ(cache.SlotName(21), "OnStateEnter");
    }
    // Registering slot 21 again replaces the first checker. This one answers null, so the slot
    // stays empty although the class has the method.
    KavexScriptCache::RegisterMessageSlot(21, [](ScriptingMethodPtr, ScriptingClassPtr, Object*, ScriptingManager*) {
        return ScriptingMethodPtr{};
    }, "OnStateEnter");
    Cache rejected(Class("StateScript"));
    EXPECT_EQ(rejected->GetMethod(21), nullptr);
}

TEST_F(KavexScriptCacheTest, MessageMethodsFollowTheParameterRulesAndTheDeprecationWarning)
{
    const MessageIdentifierList& messages = GetMessageIdentifierList();
    int32_t levelLoaded = -1;
    // The position in the message list is what GetMessageSlot turns into a slot, so it is searched
    // by name and not assumed.
    for (size_t j = 0; j < messages.size(); ++j)
    {
        if (std::string(messages[j]->GetName()) == "OnLevelWasLoaded")
            levelLoaded = static_cast<int32_t>(j);
    }
    ASSERT_GE(levelLoaded, 0);
    {
        ScopedLogCapture capture;
        Cache cache(Class("LevelListener"));
        ASSERT_GE(capture.Count(), 1u);
        // rfind with start position 0 matches only at the beginning, so the rest of the warning is
        // left open.
        EXPECT_EQ(capture.Entry(0).message.rfind("OnLevelWasLoaded was found on LevelListener\nThis message has been deprecated", 0), 0u);
        // The array has a place for every registered message behind the fixed slots, whether or
        // not the class implements it; LevelListener has just one method.
        EXPECT_EQ(cache->methods.size(), kFixedSlotCount + messages.size());
    }
    ScopedLogCapture capture;
    Cache twoParams(Class("TwoParamMessage"));
    EXPECT_EQ(twoParams->GetMethod(KavexScriptCache::GetMessageSlot(levelLoaded)), nullptr);
    // Counts matching entries and not all of them, so other messages logged for the same method do
    // not disturb the check.
    EXPECT_EQ(capture.CountContaining("Script error: OnLevelWasLoaded\nThe message must have 0 or 1 parameters.\nThe message will be ignored."),
              1u);
}

TEST_F(KavexScriptCacheTest, OrderZeroTakesDefaultExecutionOrderAndAGivenOrderStays)
{
    // Static because the captureless lambda below reads it, and because its address is handed over
    // with the attribute.
    static KavexClass* attributeSlot = nullptr;
    attributeSlot = Scripting::GetClassFromName(Scripting::OpenAssembly("QuarnEngine.CoreModule.dll"), "QuarnEngine", "DefaultExecutionOrder");
    ASSERT_NE(attributeSlot, nullptr);
    ScriptingClassPtr ordered = Class("Ordered");
    static bool added = false;
    // The class lives as long as the domain, so a repeated run must not add the attribute a second
    // time.
    if (!added)
    {
        // Fills the new attribute object by writing 42 at the offset of m_Order.
        KavexClassAddAttribute(ordered, &attributeSlot, [](KavexObject* attribute) {
            ScriptingFieldPtr field = Scripting::GetFieldFromName(attributeSlot, "m_Order");
            *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(attribute) + Scripting::GetFieldOffset(field)) = 42;
        });
        added = true;
    }
    // Only a manager started here is cleaned up again; one that was already running is left alone.
    const bool ownManager = GetManagedAttributeManager() == nullptr;
    if (ownManager)
        ManagedAttributeManager::Initialize();
    // No order is given, so 42 comes from the attribute. The temporary cache lives until the end
    // of the statement, long enough for the read.
    EXPECT_EQ(Cache(ordered)->executionOrder, 42);
    // A given order other than 0 wins over the attribute: -5 stays -5. Plain has no attribute and
    // keeps 0.
    EXPECT_EQ(Cache(ordered, -5)->executionOrder, -5);
    EXPECT_EQ(Cache(Class("Plain"))->executionOrder, 0);
    if (ownManager)
        ManagedAttributeManager::Cleanup();
}

TEST_F(KavexScriptCacheTest, ScriptMethodsPopulatedSeesEveryNewCache)
{
    static KavexScriptCache* seen = nullptr;
    seen = nullptr;
    // Kept in a variable so that Unregister gets the same function pointer as Register.
    void (*callback)(KavexScriptCache*) = [](KavexScriptCache* cache) {
        seen = cache;
        cache->isStateMachineBehaviour = true;
    };
    GlobalCallbacks::Get().scriptMethodsPopulated.Register(callback);
    {
        Cache cache(Class("Plain"));
        // The callback has already run when PopulateMethods returns, it got the very cache the
        // caller receives, and the flag it set is not overwritten afterwards.
        EXPECT_EQ(seen, cache.cache);
        EXPECT_TRUE(cache->isStateMachineBehaviour);
    }
    // Left registered, the callback would mark the caches of later tests as state machine
    // behaviours.
    GlobalCallbacks::Get().scriptMethodsPopulated.Unregister(callback);
}
} // namespace
