// The scripting manager built in code: assembly lookups with the fallback of
// index 0, nested class paths, the lookup errors, the class tables and the
// domain set-up of KavexManager::AwakeFromLoad.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "Runtime/Scripting/ScriptStackTraceProvider.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies5.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Scripting/ScriptingManagerTestClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Builds a KavexManager in code, lets AwakeFromLoad set up the scripting domain, and checks
// lookups, type tables, error messages and clean-up. MakeManager stores assembly names and type
// words, and most tests then call AwakeFromLoad before they look anything up. The table callbacks
// write to gTableEvents and the ready callback counts in gDomainLoadedCalls, so the order of the
// set-up and tear-down steps can be compared. The fixture clears these globals for each test,
// because the callbacks outlive a single manager.
std::vector<std::string> gTableEvents;
int gDomainLoadedCalls = 0;

void BuildFirstTable() { gTableEvents.push_back("build first"); }
void FreeFirstTable() { gTableEvents.push_back("free first"); }
void BuildSecondTable() { gTableEvents.push_back("build second"); }
void FreeSecondTable() { gTableEvents.push_back("free second"); }
void CountDomainLoaded() { ++gDomainLoadedCalls; }

// One row of a manager's assembly list. The type is a word of bits; in these tests a word of 2 or
// 4 lets lookups that start at index 0 go on into that assembly, and 0 keeps them out.
struct Assembly
{
    const char* name;
    int32_t type;
};

// Gives each test the domain and the object model, and undoes the global registrations made by a
// test or by AwakeFromLoad: the stack trace callback, the class tables and the ready callbacks.
// These go before the base class tears the object model down.
class ScriptingManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, so nothing below runs without a domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        ResetScriptingClassesTablesForTests();
        gTableEvents.clear();
        gDomainLoadedCalls = 0;
    }
    void TearDown() override
    {
        SetScriptStackTraceCallback(nullptr);
        ResetScriptingClassesTablesForTests();
        GlobalCallbacks::Get().scriptingManagerReady.Clear();
        ObjectModelTest::TearDown();
    }

    // A manager with the assemblies in this order; types shorter than names
    // when fewer are given.
    static KavexManager* MakeManager(std::initializer_list<Assembly> assemblies, size_t typeCount = SIZE_MAX)
    {
        KavexManager* manager = NewRegisteredObject<KavexManager>();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const Assembly& assembly : assemblies)
        {
            names.push_back(core::string(assembly.name));
            // Stops adding words once typeCount is reached while names go on, which makes the two
            // lists differ in length. The default SIZE_MAX is never reached, so each name gets its
            // word.
            if (types.size() < typeCount)
                types.push_back(assembly.type);
        }
        manager->SetAssemblies(names, types);
        return manager;
    }

    // The player's layout: the façade first, the core module flagged for the fallback.
    static KavexManager* MakePlayerManager()
    {
        // The words are 0, 2, 4 and 0, so a miss at index 0 goes on to indices 1 and 2 but not to
        // index 3.
        return MakeManager({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {"ManagerTests.ModuleA.dll", 4},
                            {"ManagerTests.ModuleB.dll", 0}});
    }
};

TEST_F(ScriptingManagerTest, ManagerLivesInSlotFiveUntilDestroyed)
{
    // The slot must start out empty; a manager left over from another test would make the checks
    // below meaningless.
    EXPECT_EQ(GetScriptingManager(), nullptr);
    KavexManager* manager = MakePlayerManager();
    EXPECT_EQ(GetScriptingManager(), manager);
    EXPECT_EQ(GetManagerPtrFromIndex(kManagerKavexManager), manager);
    EXPECT_EQ(manager->GetType(), FindTypeByNameGlobal("KavexManager"));
    EXPECT_EQ(manager->GetType()->GetPersistentTypeID(), 116);
    // Destroying the object has to clear the slot as well, or GetScriptingManager would return a
    // dangling pointer.
    DestroySingleObject(manager);
    EXPECT_EQ(GetScriptingManager(), nullptr);
}

TEST_F(ScriptingManagerTest, ScriptCacheMapFindsInsertsOnlyOverEmptyAndReleasesOnce)
{
    KavexManager* manager = MakePlayerManager();
    // Made-up addresses that the test only stores and compares, never reads through.
    KavexScriptCache* first = reinterpret_cast<KavexScriptCache*>(0x100);
    KavexScriptCache* second = reinterpret_cast<KavexScriptCache*>(0x200);
    EXPECT_EQ(manager->FindScriptCache(7), nullptr);
    EXPECT_TRUE(manager->AddScriptCache(7, first));
    // Adding the pointer already held under the key succeeds without a second entry. A different
    // pointer is refused and the first stays, so the count remains 1.
    EXPECT_TRUE(manager->AddScriptCache(7, first));
    EXPECT_FALSE(manager->AddScriptCache(7, second));
    EXPECT_EQ(manager->FindScriptCache(7), first);
    EXPECT_EQ(manager->GetScriptCacheCount(), 1u);
    // Release hands the pointer back and empties the key. A second release therefore gives null,
    // and the key accepts another cache at the end.
    EXPECT_EQ(manager->ReleaseScriptCache(7), first);
    EXPECT_EQ(manager->ReleaseScriptCache(7), nullptr);
    EXPECT_EQ(manager->FindScriptCache(7), nullptr);
    EXPECT_TRUE(manager->AddScriptCache(7, second));
}

TEST_F(ScriptingManagerTest, AssemblyLookupsFallBackOnlyFromIndexZeroToFlaggedAssemblies)
{
    KavexManager* manager = MakePlayerManager();
    manager->AwakeFromLoad(0);
    // Index 0 finds the core module's classes through its type bit 2 and module A's through bit 4.
    ScriptingClassPtr object = manager->GetClassFromAssembly("QuarnEngine.dll", "QuarnEngine", "Object");
    ASSERT_NE(object, nullptr);
    // The class was asked for under index 0 but reports the assembly that holds it, and the name
    // comes without ".dll".
    EXPECT_STREQ(Scripting::GetClassAssemblyName(object), "QuarnEngine.CoreModule");
    EXPECT_NE(manager->GetClassFromAssembly("QuarnEngine.dll", "QuarnEngine", "OnlyInModuleA"), nullptr);
    // Module B carries no bit: not searched.
    EXPECT_EQ(manager->GetClassFromAssembly("QuarnEngine.dll", "ManagerTests", "OnlyInModuleB"), nullptr);
    EXPECT_NE(manager->GetClassFromAssembly("ManagerTests.ModuleB.dll", "ManagerTests", "OnlyInModuleB"), nullptr);
    // Another index that lacks the class does not search further.
    EXPECT_EQ(manager->GetClassFromAssembly("ManagerTests.ModuleB.dll", "QuarnEngine", "Object"), nullptr);
    // A name not in the list: null at once, though the runtime has that image.
    EXPECT_EQ(manager->GetClassFromAssembly("ScriptingTests.dll", "ScriptingTests", "Recorder"), nullptr);
    EXPECT_EQ(manager->GetClassFromAssembly("Missing.dll", "QuarnEngine", "Object"), nullptr);
    // The base class library is found although it is not in the manager's list, unlike the two
    // names above.
    EXPECT_NE(manager->GetClassFromAssembly("mscorlib.dll", "System", "Int32"), nullptr);
    // Scripting::GetClassFromImage forwards to the manager.
    EXPECT_EQ(Scripting::GetClassFromImage("QuarnEngine.dll", "QuarnEngine", "Object"), object);
}

TEST_F(ScriptingManagerTest, FullNameAndStemShareOneIndexAndNamesNeedAnOpenImage)
{
    KavexManager* manager = MakeManager({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {"", 0}, {"NotCompiledIn.dll", 4}});
    manager->AwakeFromLoad(0);
    EXPECT_EQ(manager->GetAssemblyIndexFromName("QuarnEngine.CoreModule.dll"), 1);
    EXPECT_EQ(manager->GetAssemblyIndexFromName("QuarnEngine.CoreModule"), 1);
    EXPECT_EQ(manager->GetAssemblyIndexFromName("QuarnEngine"), 0);
    // This name is in the list, but no image opens for it, so it has no index. It still takes up
    // its place: the count stays 4 and index 3 exists, with an empty name and a null image.
    EXPECT_EQ(manager->GetAssemblyIndexFromName("NotCompiledIn.dll"), -1);
    EXPECT_EQ(manager->GetAssemblyCount(), 4);
    EXPECT_EQ(manager->GetAssemblyName(1), core::string("QuarnEngine.CoreModule.dll"));
    EXPECT_EQ(manager->GetAssemblyName(3), core::string());
    EXPECT_EQ(manager->GetAssemblyImage(3), nullptr);
    // Indices outside 0 to 3 give null on both sides; 4 is the first one past the end.
    EXPECT_EQ(manager->GetAssemblyImage(-1), nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(4), nullptr);
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(manager->GetAssemblyImage(1)), 1);
    // The base class library has an image but no place in the list, hence -1.
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(Scripting::GetCorlibImage()), -1);
}

TEST_F(ScriptingManagerTest, MissingTypeWordsCountAsZero)
{
    // Names and type words are stored apart: two names, one word.
    KavexManager* manager = MakeManager({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}}, 1);
    manager->AwakeFromLoad(0);
    EXPECT_EQ(manager->GetAssemblyType(0), 0);
    // The list has one word, for index 0. Index 1 is a valid assembly without a word and reads as
    // 0, as does the negative index.
    EXPECT_EQ(manager->GetAssemblyType(1), 0);
    EXPECT_EQ(manager->GetAssemblyType(-3), 0);
    // With its word read as 0, the core module is left out of the fallback and the search from
    // index 0 fails. Asking for it directly, here by its name without ".dll", still works.
    EXPECT_EQ(manager->GetClassFromAssembly("QuarnEngine.dll", "QuarnEngine", "Object"), nullptr);
    EXPECT_NE(manager->GetClassFromAssembly("QuarnEngine.CoreModule", "QuarnEngine", "Object"), nullptr);
}

TEST_F(ScriptingManagerTest, NestedPathsAndLookupErrors)
{
    KavexManager* manager = MakePlayerManager();
    manager->AwakeFromLoad(0);
    const char* moduleA = ManagerTests::kModuleAImage;
    // A slash separates the levels of nesting. The namespace belongs to the outermost class; the
    // nested ones are registered with an empty namespace and found through their parent.
    ScriptingClassPtr inner = CommonScriptingClasses::GetClass(moduleA, "ManagerTests", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(inner), "Inner");
    ScriptingClassPtr deepest = CommonScriptingClasses::GetClass(moduleA, "ManagerTests", "Outer/Inner/SecondInner");
    ASSERT_NE(deepest, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(deepest), "SecondInner");

    ScopedLogCapture capture;
    // Names are compared with case, so "inner" does not match "Inner". A trailing slash asks for a
    // class with no name and also gives null.
    EXPECT_EQ(CommonScriptingClasses::GetClass(moduleA, "ManagerTests", "Outer/inner"), nullptr);
    EXPECT_EQ(CommonScriptingClasses::GetClass(moduleA, "ManagerTests", "Outer/"), nullptr);
    EXPECT_EQ(CommonScriptingClasses::GetMethod(moduleA, "ManagerTests", "Outer", "Missing"), nullptr);
    EXPECT_EQ(capture.Count(), 0u); // quiet lookups say nothing

    EXPECT_EQ(CommonScriptingClasses::GetClassOrError(moduleA, "ManagerTests", "Outer/Wrong"), nullptr);
    EXPECT_EQ(CommonScriptingClasses::GetMethodOrError(moduleA, "ManagerTests", "Outer", "Missing"), nullptr);
    EXPECT_EQ(CommonScriptingClasses::GetCorlibClass("System", "Nothing"), nullptr);
    EXPECT_EQ(CommonScriptingClasses::GetCorlibMethod("System", "Object", "Nothing"), nullptr);
    // One entry for each of the four failed lookups above, in call order; the quiet lookups added
    // none. Corlib messages leave out the bracketed assembly name.
    ASSERT_EQ(capture.Count(), 4u);
    EXPECT_EQ(capture.Entry(0).message, "Unable to find type [ManagerTests.ModuleA.dll]ManagerTests.Outer/Wrong");
    EXPECT_EQ(capture.Entry(1).message, "Unable to find method Missing in [ManagerTests.ModuleA.dll]ManagerTests.Outer");
    EXPECT_EQ(capture.Entry(2).message, "Unable to find corlib type System.Nothing");
    EXPECT_EQ(capture.Entry(3).message, "Unable to find method Nothing in corlib System.Object");
    EXPECT_EQ(capture.Entry(0).file, "Runtime/Scripting/CommonScriptingClasses");
    // A method is found in a base class.
    EXPECT_NE(CommonScriptingClasses::GetMethod("QuarnEngine.CoreModule.dll", "QuarnEngine", "Transform", "ToString"), nullptr);
}

TEST_F(ScriptingManagerTest, ClassTablesMapTypesToOwnOrNearestBaseClassesAndBack)
{
    KavexManager* manager = MakePlayerManager();
    manager->AwakeFromLoad(0);
    ScriptingClassPtr root = manager->GetClassFromAssembly("QuarnEngine.dll", "QuarnEngine", "Object");
    ScriptingClassPtr component = manager->GetClassFromAssembly("QuarnEngine.dll", "QuarnEngine", "Component");
    ASSERT_NE(root, nullptr);
    // Both directions are checked: engine type to class, and class back to engine type. The class
    // also carries its type as user data, tested below for Component.
    EXPECT_EQ(manager->GetClassForRuntimeType(Object::GetClassType()), root);
    EXPECT_EQ(manager->GetEngineTypeForClass(root), Object::GetClassType());
    EXPECT_EQ(manager->GetClassForRuntimeType(FindTypeByNameGlobal("Component")), component);
    EXPECT_EQ(manager->GetEngineTypeForClass(component), FindTypeByNameGlobal("Component"));
    EXPECT_EQ(Scripting::GetClassUserData(component), FindTypeByNameGlobal("Component"));
    // No managed class of its own: the nearest base's, and no entry the other way.
    const Type* tagManager = FindTypeByNameGlobal("TagManager");
    EXPECT_EQ(manager->GetClassForRuntimeType(tagManager), root);
    const Type* kavexBehaviour = FindTypeByNameGlobal("Behaviour");
    EXPECT_EQ(manager->GetClassForRuntimeType(kavexBehaviour),
              manager->GetClassFromAssembly("QuarnEngine.dll", "QuarnEngine", "Behaviour"));
    // Fixed pairs of the base class library.
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    EXPECT_EQ(manager->GetEngineTypeForClass(common.int32), FindTypeByNameGlobal("int"));
    EXPECT_EQ(manager->GetEngineTypeForClass(common.boolean), FindTypeByNameGlobal("bool"));
    EXPECT_EQ(manager->GetEngineTypeForClass(common.single), FindTypeByNameGlobal("float"));
    // Not every common class has an engine type: int64 maps to null, and so does a null type the
    // other way.
    EXPECT_EQ(manager->GetEngineTypeForClass(common.int64), nullptr);
    EXPECT_EQ(manager->GetClassForRuntimeType(nullptr), nullptr);
}

TEST_F(ScriptingManagerTest, AwakeFromLoadSetsUpTheDomainWithoutLookupErrors)
{
    // The order of registration matters, since the callbacks run in it. The third call repeats the
    // first pair and must not add an entry, so four events are expected below instead of six.
    RegisterScriptingClassesTable(&BuildFirstTable, &FreeFirstTable);
    RegisterScriptingClassesTable(&BuildSecondTable, &FreeSecondTable);
    RegisterScriptingClassesTable(&BuildFirstTable, &FreeFirstTable); // held once
    GlobalCallbacks::Get().scriptingManagerReady.Register(&CountDomainLoaded);
    KavexManager* manager = MakePlayerManager();

    ScopedLogCapture capture;
    manager->AwakeFromLoad(0);
    // The message is read only when there is one, so an empty capture is not indexed.
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : "");
    // All tables are freed before the first one is built, even though none was built yet, so a
    // free callback has to cope with an empty table.
    const std::vector<std::string> expected = {"free first", "free second", "build first", "build second"};
    EXPECT_EQ(gTableEvents, expected);
    EXPECT_EQ(gDomainLoadedCalls, 1);
    EXPECT_EQ(GetScriptStackTraceCallback(), &ProvideScriptStackTrace);

    const CommonScriptingClasses& common = manager->GetCommonClasses();
    EXPECT_EQ(GetCommonScriptingClasses(), &common);
    EXPECT_EQ(common.coreModuleImage, KavexFindImage("QuarnEngine.CoreModule.dll"));
    EXPECT_NE(common.hashtable, nullptr);
    EXPECT_NE(common.fixedBufferAttribute, nullptr);
    EXPECT_EQ(common.floatSingleArray, Scripting::GetArrayClass(common.single, 1));
    EXPECT_NE(common.doubleClass, nullptr);
    EXPECT_NE(common.iEnumeratorMoveNext, nullptr);
    EXPECT_NE(common.iDisposableDispose, nullptr);

    // The managed start-up hooks ran.
    auto staticBool = [](const char* className, const char* field) {
        ScriptingClassPtr klass = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", className);
        // A missing class gives a null address and the helper then returns false, so the test
        // fails instead of crashing on the read.
        const void* address = klass ? KavexFieldGetStaticAddress(Scripting::GetFieldFromName(klass, field)) : nullptr;
        return address && *static_cast<const bool*>(address);
    };
    ScriptingClassPtr catcher = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "UnhandledExceptionHandler");
    ASSERT_NE(catcher, nullptr);
    // The field holds a reference, so its static address is read as a pointer to a pointer;
    // non-null means that a handler was installed.
    EXPECT_NE(*static_cast<void* const*>(KavexFieldGetStaticAddress(Scripting::GetFieldFromName(catcher, "s_Handler"))), nullptr);
    EXPECT_TRUE(staticBool("QuarnSynchronizationContext", "initialized"));

    // Destroying the manager cleans the proxies up and releases the tables.
    using ObjectProxy = Scripting::QuarnEngine::ObjectProxy;
    // Confirms that AwakeFromLoad had resolved the proxy; without this check, the null after
    // destruction would prove nothing.
    EXPECT_NE(ObjectProxy::s_Class, nullptr);
    // Emptied so that the comparison below sees only what destruction does: each table freed once,
    // in registration order, and none rebuilt.
    gTableEvents.clear();
    DestroySingleObject(manager);
    EXPECT_EQ(ObjectProxy::s_Class, nullptr);
    EXPECT_EQ(gTableEvents, (std::vector<std::string>{"free first", "free second"}));
    // The global pointer led into the manager itself, as compared above, so it must not outlive
    // it.
    EXPECT_EQ(GetCommonScriptingClasses(), nullptr);
}
} // namespace
