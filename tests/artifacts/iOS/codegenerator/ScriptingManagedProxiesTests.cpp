// The 540 managed class proxies: the table against its counts and ends, and
// the proxies' life over the test registry of module classes.
#include <map>
#include <set>
#include <string>
#include <gtest/gtest.h>
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies1.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies2.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies3.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies4.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies5.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies6.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies7.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies8.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Flattens one proxy's static members into a plain row, so that loops can walk hundreds of
// unrelated types. The strings and the size come from the proxy's constants, while klass and
// handle point at its live statics: reading through them shows the state at that moment, not at
// the time the table was built.
struct ProxyView
{
    const char* name;
    const char* assembly;
    const char* nameSpace;
    const char* typeName;
    int32_t elementSize;
    ScriptingClassPtr* klass;
    ScriptingGCHandle* handle;
    void (*reregister)();
};

// The initializers follow the member order of ProxyView, so a change to one needs the same change
// in the other. The trailing comma lets the lists expand one after another with no separator
// between them.
#define PROXY_VIEW(Proxy) {Proxy::kQualifiedName, Proxy::kAssembly, Proxy::kNamespace, Proxy::kTypeName, \
                           Proxy::kElementSize, &Proxy::s_Class, &Proxy::s_ArrayHandle, &Proxy::RegisterProxy},
// Only the parameters that form the C++ name are used; assembly, namespace and size are read back
// from the proxy itself, so the checks see what the proxy really holds. This form serves two of
// the four row kinds a list can contain.
#define VIEW_P(module, cppNamespace, nameSpace, type, size) PROXY_VIEW(Scripting::cppNamespace::type##Proxy)
// Arity becomes part of the identifier: type QuarnEvent with arity 1 names QuarnEvent_1Proxy,
// which keeps it apart from the plain QuarnEventProxy.
#define VIEW_G(module, cppNamespace, nameSpace, type, arity, size) PROXY_VIEW(Scripting::cppNamespace::type##_##arity##Proxy)
// Here outer is one more C++ scope between the namespace and the proxy.
#define VIEW_N(module, cppNamespace, outer, type, size) PROXY_VIEW(Scripting::cppNamespace::outer::type##Proxy)

// Every proxy of the eight lists, in list order.
const ProxyView kProxies[] = {
    QUARN_MANAGED_PROXIES_1(VIEW_P, VIEW_G, VIEW_N, VIEW_P) QUARN_MANAGED_PROXIES_2(VIEW_P, VIEW_G, VIEW_N, VIEW_P)
    QUARN_MANAGED_PROXIES_3(VIEW_P, VIEW_G, VIEW_N, VIEW_P) QUARN_MANAGED_PROXIES_4(VIEW_P, VIEW_G, VIEW_N, VIEW_P)
    QUARN_MANAGED_PROXIES_5(VIEW_P, VIEW_G, VIEW_N, VIEW_P) QUARN_MANAGED_PROXIES_6(VIEW_P, VIEW_G, VIEW_N, VIEW_P)
    QUARN_MANAGED_PROXIES_7(VIEW_P, VIEW_G, VIEW_N, VIEW_P) QUARN_MANAGED_PROXIES_8(VIEW_P, VIEW_G, VIEW_N, VIEW_P)};
// Taken from the expanded table, so it can be checked against the separately declared unit counts.
constexpr size_t kProxyCount = sizeof(kProxies) / sizeof(kProxies[0]);

using GUIContentProxy = Scripting::QuarnEngine::GUIContentProxy;
using GUIStyleProxy = Scripting::QuarnEngine::GUIStyleProxy;
using ObjectProxy = Scripting::QuarnEngine::ObjectProxy;

// Resolved classes and handles live in static members shared by all tests in the process, so the
// fixture cleans up on both sides of each test. The plain TEST cases only read constants and
// registry entries and need no domain.
class ScriptingManagedProxiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        CleanupScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    }
    void TearDown() override { CleanupScriptingManagedProxies(GetScriptingManagedProxyRegistry()); }
};
} // namespace

TEST(ScriptingManagedProxyTable, EightUnitsOf540ProxiesWithTheirElementSizes)
{
    const int units[] = {kManagedProxies1Count, kManagedProxies2Count, kManagedProxies3Count, kManagedProxies4Count,
                         kManagedProxies5Count, kManagedProxies6Count, kManagedProxies7Count, kManagedProxies8Count};
    // These add up to the whole table: 12 + 27 + 34 + 16 + 326 + 10 + 22 + 93 = 540.
    const int expected[] = {12, 27, 34, 16, 326, 10, 22, 93};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(units[i], expected[i]) << "unit " << i + 1;
    ASSERT_EQ(kProxyCount, 540u);

    std::map<int32_t, int> sizes;
    std::set<std::string> names;
    for (const ProxyView& proxy : kProxies)
    {
        ++sizes[proxy.elementSize];
        // The set compares text, not pointers, so two proxies with equal names fail here even when
        // their strings are stored separately.
        EXPECT_TRUE(names.insert(proxy.name).second) << proxy.name;
    }
    // Comparing whole maps also catches a size that is not expected at all, not just a wrong
    // count. The counts again add up to 540.
    EXPECT_EQ(sizes, (std::map<int32_t, int>{{1, 271}, {4, 1}, {8, 258}, {12, 1}, {16, 3}, {24, 1}, {28, 1}, {36, 1},
                                             {56, 1}, {64, 2}}));
}

TEST(ScriptingManagedProxyTable, NamesAndLookupsOfFirstLastNestedAndGenericRows)
{
    EXPECT_STREQ(kProxies[0].name, "::Scripting::QuarnEngine::DetailPrototypeProxy");
    EXPECT_STREQ(kProxies[0].assembly, "QuarnEngine.TerrainModule.dll");
    EXPECT_STREQ(kProxies[539].name, "::Scripting::QuarnEngine::XR::XRNodeStateProxy");
    EXPECT_STREQ(kProxies[539].assembly, "QuarnEngine.XRModule.dll");
    EXPECT_EQ(kProxies[539].elementSize, 1);

    using Early = Scripting::QuarnEngine::Experimental::PlayerLoop::EarlyUpdate::ClearLinesProxy;
    using Fixed = Scripting::QuarnEngine::Experimental::PlayerLoop::FixedUpdate::ClearLinesProxy;
    EXPECT_STREQ(Early::kQualifiedName, "::Scripting::QuarnEngine::Experimental::PlayerLoop::EarlyUpdate::ClearLinesProxy");
    // Both types share an empty namespace and the simple name ClearLines, so the qualified C++
    // name is the only one of these three strings that tells them apart.
    EXPECT_STRNE(Early::kQualifiedName, Fixed::kQualifiedName);
    EXPECT_STREQ(Early::kNamespace, "");
    EXPECT_STREQ(Early::kTypeName, "ClearLines");
    EXPECT_STREQ(Fixed::kNamespace, Early::kNamespace);
    EXPECT_STREQ(Fixed::kTypeName, Early::kTypeName);

    using Tag = Scripting::QuarnEngine::RemoteConfigSettingsHelper::TagProxy;
    EXPECT_STREQ(Tag::kQualifiedName, "::Scripting::QuarnEngine::RemoteConfigSettingsHelper::TagProxy");
    EXPECT_STREQ(Tag::kAssembly, "QuarnEngine.QuarnAnalyticsModule.dll");

    using Event1 = Scripting::QuarnEngine::Events::QuarnEvent_1Proxy;
    EXPECT_STREQ(Event1::kQualifiedName, "::Scripting::QuarnEngine::Events::QuarnEvent_1Proxy");
    // The metadata name marks arity with a backtick, which a C++ identifier cannot contain; the
    // proxy's own name therefore uses an underscore.
    EXPECT_STREQ(Event1::kTypeName, "QuarnEvent`1");
    EXPECT_STREQ(Scripting::QuarnEngine::Events::QuarnEventProxy::kTypeName, "QuarnEvent");

    int generic = 0;
    int nested = 0;
    for (const ProxyView& proxy : kProxies)
    {
        generic += strchr(proxy.typeName, '`') != nullptr;
        // An empty namespace is what marks a nested type in this table, so the count relies on no
        // top-level type having one.
        nested += proxy.nameSpace[0] == '\0';
    }
    EXPECT_EQ(generic, 7);
    EXPECT_EQ(nested, 1 + 1 + 1 + 32 + 12 + 5 + 42 + 12 + 9 + 4); // Particle, AutoScope, Tag, the player-loop systems

    // The proxies keep field names without the "m_" prefix that the class's own fields carry, as
    // the lookups of "m_Text" and its neighbours show.
    EXPECT_STREQ(GUIContentProxy::s_Text.name, "Text");
    EXPECT_STREQ(GUIContentProxy::s_Image.name, "Image");
    EXPECT_STREQ(GUIContentProxy::s_Tooltip.name, "Tooltip");
    EXPECT_STREQ(ObjectProxy::s_CachedPtr.name, "CachedPtr");
}

TEST(ScriptingManagedProxyTable, RegistryHoldsTheUnitsInOrder)
{
    const ScriptingManagedProxyRegistry* const registry = GetScriptingManagedProxyRegistry();
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->GetCount(), 540u);
    // Stops at the first mismatch, since one missing or extra entry would shift all that follow
    // and flood the output.
    for (uint32_t i = 0; i < registry->GetCount(); ++i)
        ASSERT_STREQ(registry->GetEntry(i).name, kProxies[i].name) << i;
    // Index 12 is the first row of the second unit, because the first unit fills 0 to 11. The
    // std::string makes this a comparison of text instead of pointers.
    EXPECT_EQ(registry->GetEntry(12).name, std::string("::Scripting::QuarnEngine::Accessibility::VisionUtilityProxy"));
}

// SetUp has already cleaned once, so this call meets proxies with nothing to release and shows
// that cleaning up twice in a row is harmless.
TEST_F(ScriptingManagedProxiesTest, FirstCleanupFindsAllUnresolvedAndChangesNothing)
{
    ScopedLogCapture log;
    const int32_t handles = KavexGCHandleGetLiveCount();
    CleanupScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles);
    EXPECT_EQ(log.Count(), 0u);
    for (const ProxyView& proxy : kProxies)
    {
        EXPECT_EQ(*proxy.klass, nullptr) << proxy.name;
        EXPECT_EQ(proxy.handle->m_Handle, ScriptingGCHandle::kNoHandle) << proxy.name;
        EXPECT_EQ(proxy.handle->m_Weakness, kGCHandleNone) << proxy.name;
    }
    // An offset of -1 means unresolved.
    EXPECT_EQ(GUIContentProxy::s_Text.offset, -1);
    EXPECT_EQ(ObjectProxy::s_CachedPtr.offset, -1);
}

TEST_F(ScriptingManagedProxiesTest, InitializeResolvesFoundTypesAndLeavesMissingOnesSilent)
{
    // Capturing starts before the initialization so that a message about a missing type would be
    // counted.
    ScopedLogCapture log;
    InitializeScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    EXPECT_EQ(log.Count(), 0u);

    ASSERT_NE(GUIStyleProxy::s_Class, nullptr);
    // Must hold before the handle is resolved below, hence a fatal check.
    ASSERT_NE(GUIStyleProxy::s_ArrayHandle.m_Handle, ScriptingGCHandle::kNoHandle);
    // A strong handle keeps the empty array alive for the collector while no managed code refers
    // to it.
    EXPECT_EQ(GUIStyleProxy::s_ArrayHandle.m_Weakness, kGCHandleStrong);
    ScriptingArrayPtr const array = reinterpret_cast<ScriptingArrayPtr>(GUIStyleProxy::s_ArrayHandle.Resolve());
    EXPECT_EQ(Scripting::GetScriptingArrayLength(array), 0u);

    const ScriptingClassPtr content = GUIContentProxy::s_Class;
    ASSERT_NE(content, nullptr);
    // The expected offset is looked up in the class itself, so the test does not depend on how the
    // fields are laid out.
    EXPECT_EQ(GUIContentProxy::s_Text.offset, Scripting::GetFieldOffset(Scripting::GetFieldFromName(content, "m_Text")));
    EXPECT_EQ(GUIContentProxy::s_Image.offset, Scripting::GetFieldOffset(Scripting::GetFieldFromName(content, "m_Image")));
    EXPECT_EQ(GUIContentProxy::s_Tooltip.offset,
              Scripting::GetFieldOffset(Scripting::GetFieldFromName(content, "m_Tooltip")));
    // The first 16 bytes belong to the object header, so no instance field can start lower.
    EXPECT_GE(GUIContentProxy::s_Text.offset, 16);
    EXPECT_NE(GUIContentProxy::s_Tooltip.field, nullptr);

    // The core module's Object keeps the native pointer right after the header.
    ASSERT_NE(ObjectProxy::s_Class, nullptr);
    EXPECT_EQ(ObjectProxy::s_CachedPtr.offset, 16);
    EXPECT_NE(ObjectProxy::s_CachedPtr.field, nullptr);

    // Not in the test registry: unresolved, without a message.
    using TerrainData = Scripting::QuarnEngine::TerrainDataProxy;
    EXPECT_EQ(TerrainData::s_Class, nullptr);
    EXPECT_EQ(TerrainData::s_ArrayHandle.m_Handle, ScriptingGCHandle::kNoHandle);
    // Nested types looked up by simple name in the empty namespace find nothing.
    EXPECT_EQ(Scripting::QuarnEngine::RemoteConfigSettingsHelper::TagProxy::s_Class, nullptr);
    // The generic definition is found by its arity name, beside the plain class.
    EXPECT_NE(Scripting::QuarnEngine::IntegratedSubsystem_1Proxy::s_Class, nullptr);
    EXPECT_NE(Scripting::QuarnEngine::IntegratedSubsystemProxy::s_Class, nullptr);
}

TEST_F(ScriptingManagedProxiesTest, CleanupReleasesEveryHandleAndKeepsFieldNames)
{
    const int32_t handles = KavexGCHandleGetLiveCount();
    InitializeScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    // Without this check the equality after the cleanup would also pass if initialization had
    // created no handles.
    EXPECT_GT(KavexGCHandleGetLiveCount(), handles);
    CleanupScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles);

    EXPECT_EQ(GUIContentProxy::s_Class, nullptr);
    EXPECT_EQ(GUIContentProxy::s_ArrayHandle.m_Handle, ScriptingGCHandle::kNoHandle);
    for (const ScriptingManagedProxyField* field :
         {&GUIContentProxy::s_Text, &GUIContentProxy::s_Image, &GUIContentProxy::s_Tooltip})
    {
        EXPECT_EQ(field->offset, -1);
        EXPECT_EQ(field->field, nullptr);
    }
    // Cleanup resets only what was resolved, offset and field pointer; the name is part of the
    // proxy's fixed description and stays.
    EXPECT_STREQ(GUIContentProxy::s_Tooltip.name, "Tooltip");
    EXPECT_EQ(ObjectProxy::s_CachedPtr.offset, -1);
    EXPECT_STREQ(ObjectProxy::s_CachedPtr.name, "CachedPtr");
}

TEST_F(ScriptingManagedProxiesTest, DestroyingTheRegistryReleasesNoHandle)
{
    InitializeScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    // Counted after initialization, so it includes the proxies' handles and would drop if
    // destroying the registry freed them.
    const int32_t handles = KavexGCHandleGetLiveCount();
    const int64_t styleHandle = GUIStyleProxy::s_ArrayHandle.m_Handle;

    DestroyScriptingManagedProxyRegistry();
    EXPECT_EQ(GetScriptingManagedProxyRegistry(), nullptr);
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles);
    // The registry only lists the proxies; class and handle are the proxies' own statics and
    // outlive it.
    EXPECT_EQ(GUIStyleProxy::s_ArrayHandle.m_Handle, styleHandle);
    EXPECT_NE(GUIStyleProxy::s_Class, nullptr);

    // Back to the start-up state for the other tests: a new registry, every proxy registered again.
    CreateScriptingManagedProxyRegistry();
    // Registering in table order restores the order that RegistryHoldsTheUnitsInOrder expects,
    // whichever test runs next.
    for (const ProxyView& proxy : kProxies)
        proxy.reregister();
    ASSERT_EQ(GetScriptingManagedProxyRegistry()->GetCount(), 540u);
}
