// Component queries by managed type over a scripting manager set up in code:
// the three filter kinds, the walks of each binding, the errors, the list
// filling and the internal calls.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ComponentQueryBindings.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingGetComponent.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Scripting/ComponentQueryTestClasses.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/InternalCallRows.h"

namespace
{
using ObjectList = System::Collections::Generic::List<KavexObject*>;
using IntList = System::Collections::Generic::List<int32_t>;

// The address of this object is the probe's identity: the registration fills it in, and both type
// accessors of QueryProbe return it. It has to be registered before a probe is created or searched
// for.
Type gQueryProbeType;

// An engine component whose managed class implements the test interface.
class QueryProbe : public Component
{
public:
    QueryProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gQueryProbeType; }
    // Returns the same address as GetClassType, so a search by the static type matches what an
    // instance reports about itself.
    const Type* GetType() const override { return &gQueryProbeType; }
};

// Gives the empty string for null, so it can sit in failure output and in comparisons whether or
// not a call raised an exception.
std::string MessageOf(ScriptingExceptionPtr exception)
{
    if (!exception)
        return "";
    const core::string text = Scripting::ScriptingStringToCoreString(static_cast<KavexException*>(exception)->m_Message);
    return std::string(text.c_str());
}

// As with MessageOf, null gives the empty string, so a check for an expected exception class fails
// with a readable text instead of crashing when nothing was raised.
std::string ClassNameOf(ScriptingObjectPtr object)
{
    return object ? Scripting::GetClassName(Scripting::GetObjectClass(object)) : "";
}

// Fixture that runs component queries against real managed classes. It registers a native probe
// type, starts a scripting manager with the test images, and offers helpers that build objects,
// attach scripts or probes, and unpack results. Tests compare results with behaviour instances and
// wrappers by pointer.
class ComponentQueryTest : public TransformTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gQueryProbeType, Component::GetClassType(), "QueryProbe", "", 5740,
                                                         sizeof(QueryProbe), false);
        // The module name and the factory must be on the description before RegisterRuntimeType
        // receives it.
        desc.init.moduleName = QueryTests::kProbeModule;
        desc.init.factory = &ProduceObjectOfClass<QueryProbe>;
        RegisterRuntimeType(desc);
    }

    void SetUp() override
    {
        // The domain comes first because everything after it works on managed classes. The class
        // tables and the query cache are emptied before the manager starts, so that nothing kept
        // by an earlier test answers for this one.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        TransformTest::SetUp();
        ResetScriptingClassesTablesForTests();
        ResetScriptingGetComponentCacheForTests();
        // Both test images are listed: the scripts are looked up in kImage, and the managed class
        // of QueryProbe in kProbeImage.
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                               {"QuarnEngine.CoreModule.dll", 2},
                                               {QueryTests::kImage, 2},
                                               {QueryTests::kProbeImage, 2}});
    }

    void TearDown() override
    {
        // The base teardown runs while the tables are still filled, so whatever it looks up can be
        // found; the tables are emptied afterwards for the next test.
        TransformTest::TearDown();
        ResetScriptingClassesTablesForTests();
        ResetScriptingGetComponentCacheForTests();
    }

    // Without a parent the object becomes a root. The active argument sets the object's own flag,
    // so a child made active under an inactive parent is still inactive in the hierarchy.
    GameObject* MakeObject(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        return Make(name, parent ? parent->GetTransformPtr() : nullptr, active)->GetGameObjectPtr();
    }

    // Attaches a script in a fixed order: the script is named, loaded and entered in the manager's
    // list, then the behaviour joins the game object, and SetScript comes last. Components are
    // appended, so the order of calls in a test decides the order of results.
    KavexBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string("QueryTests"), core::string(QueryTests::kImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(script);
        // Tests compare results with GetInstance. If the instance were null, a query that found
        // nothing would look like a match, so this is checked for each script.
        EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
        return behaviour;
    }

    QueryProbe* AddProbe(GameObject& gameObject)
    {
        QueryProbe* probe = NewRegisteredObject<QueryProbe>();
        gameObject.AddComponentInternal(probe);
        return probe;
    }

    static ScriptingClassPtr ScriptClass(const char* name)
    {
        return Scripting::GetClassFromImage(QueryTests::kImage, "QueryTests", name);
    }
    static ScriptingClassPtr CoreClass(const char* name)
    {
        return Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", name);
    }
    static ScriptingObjectPtr TypeOf(ScriptingClassPtr klass) { return Scripting::ClassToSystemType(klass); }

    // Runs a query that is expected not to raise. An exception fails the test with its text, so a
    // null result means that nothing matched rather than that an error was hidden.
    static ScriptingObjectPtr Single(const ScriptingGetComponentsArgs& args)
    {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = ScriptingGetComponentsOfType(args, &exception);
        EXPECT_EQ(exception, nullptr) << MessageOf(exception);
        return result;
    }

    // The wrappers of a multiple query's array, in order.
    static std::vector<ScriptingObjectPtr> Elements(ScriptingObjectPtr array)
    {
        std::vector<ScriptingObjectPtr> out;
        // The loop condition tests this pointer first, so a null array yields an empty vector.
        // Tests that must tell null from an empty array check the pointer before calling this.
        auto* typed = reinterpret_cast<KavexArrayOf<KavexObject*>*>(array);
        for (uintptr_t i = 0; typed && i < typed->Length(); ++i)
            out.push_back((*typed)[i]);
        return out;
    }

    // A capacity of 0 allocates no storage. The size and version stay untouched, so tests that
    // care about them set both fields themselves.
    static ObjectList* NewList(uint32_t capacity)
    {
        auto* list = reinterpret_cast<ObjectList*>(Scripting::NewObject(gKavexClassSlot<ObjectList>));
        // The storage is an array of plain objects, whatever the query will look for, and it
        // replaces what the new list had.
        if (capacity)
            list->m_Items = reinterpret_cast<KavexArrayOf<KavexObject*>*>(
                Scripting::NewScriptingArray(GetCommonScriptingClasses()->systemObject, sizeof(void*), capacity));
        return list;
    }

    KavexManager* m_Manager = nullptr;
};

TEST_F(ComponentQueryTest, FilterKindFollowsTheClass)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t kind;
        const Type* engineType;
    };
    // KavexBehaviour is itself an engine class and so gets an engine type, while classes derived
    // from it are matched as script classes. The last two rows expect a null engine type, as
    // neither kind is tied to a native type.
    const Case cases[] = {
        {CoreClass("Transform"), kFilterEngineType, Transform::GetClassType()},
        {CoreClass("KavexBehaviour"), kFilterEngineType, KavexBehaviour::GetClassType()},
        {ScriptClass("Seeker"), kFilterScriptClass, nullptr},
        {ScriptClass("ITarget"), kFilterInterface, nullptr},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.klass, nullptr);
        const ScriptingComponentFilter filter = MakeScriptingComponentFilter(c.klass);
        EXPECT_EQ(filter.kind, c.kind) << Scripting::GetClassName(c.klass);
        EXPECT_EQ(filter.engineType, c.engineType) << Scripting::GetClassName(c.klass);
    }
}

TEST_F(ComponentQueryTest, BindingsFillTheQueryRecordWithTheirSettings)
{
    GameObject* gameObject = MakeObject("a");
    ScriptingObjectPtr type = TypeOf(CoreClass("Transform"));
    ScriptingObjectPtr list = reinterpret_cast<ScriptingObjectPtr>(NewList(0));
    struct Case
    {
        const char* name;
        ScriptingGetComponentsArgs args;
        bool single, recursive, includeInactive;
        int32_t direction;
        bool useSearchType;
        ScriptingObjectPtr resultList;
    };
    // The four flags of GetComponentsInternalArgs are, in order, useSearchType, recursive,
    // includeInactive and the upward direction. In the fifth row true, true, false, true must
    // therefore become a recursive walk over active objects in the direction of kSearchParents,
    // with an array of the searched type.
    const Case cases[] = {
        {"GetComponent", GameObjectBindings::GetComponentArgs(*gameObject, type), true, false, true, kSearchChildren, true, nullptr},
        {"InChildren", GameObjectBindings::GetComponentInChildrenArgs(*gameObject, type, false), true, true, false,
         kSearchChildren, false, nullptr},
        {"InChildren inactive", GameObjectBindings::GetComponentInChildrenArgs(*gameObject, type, true), true, true, true,
         kSearchChildren, false, nullptr},
        {"InParent", GameObjectBindings::GetComponentInParentArgs(*gameObject, type), true, true, false, kSearchParents, false,
         nullptr},
        {"Components", GameObjectBindings::GetComponentsInternalArgs(*gameObject, type, true, true, false, true, list), false,
         true, false, kSearchParents, true, list},
        {"Components forward", GameObjectBindings::GetComponentsInternalArgs(*gameObject, type, false, false, true, false, nullptr),
         false, false, true, kSearchChildren, false, nullptr},
    };
    // Checks just the records; no query is run here, so a failure points at a binding's settings
    // and not at the search.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.args.gameObject, gameObject) << c.name;
        EXPECT_EQ(c.args.type, type) << c.name;
        EXPECT_EQ(c.args.single, c.single) << c.name;
        EXPECT_EQ(c.args.recursive, c.recursive) << c.name;
        EXPECT_EQ(c.args.includeInactive, c.includeInactive) << c.name;
        EXPECT_EQ(c.args.direction, c.direction) << c.name;
        EXPECT_EQ(c.args.useSearchType, c.useSearchType) << c.name;
        EXPECT_EQ(c.args.resultList, c.resultList) << c.name;
    }
}

TEST_F(ComponentQueryTest, EachFilterKindFindsItsComponents)
{
    GameObject* gameObject = MakeObject("a");
    // The order of these additions fixes the results below. The object ends up with its transform,
    // Other, SubSeeker, the probe and Targeted, in that order.
    KavexBehaviour* other = AddScript(*gameObject, "Other");
    KavexBehaviour* sub = AddScript(*gameObject, "SubSeeker");
    QueryProbe* probe = AddProbe(*gameObject);
    KavexBehaviour* targeted = AddScript(*gameObject, "Targeted");
    ScriptingObjectPtr probeWrapper = Scripting::ScriptingWrapperFor(probe);

    // An engine base class finds the first component of a derived class.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentArgs(*gameObject, TypeOf(CoreClass("Component")))),
              Scripting::ScriptingWrapperFor(gameObject->GetTransformPtr()));
    // The transform comes earlier but is not a Behaviour, so the first match is the script Other.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentArgs(*gameObject, TypeOf(CoreClass("Behaviour")))), other->GetInstance());
    // A script class finds a script of a subclass.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentArgs(*gameObject, TypeOf(ScriptClass("Seeker")))), sub->GetInstance());
    // An interface finds the engine component whose class implements it and the script that does.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr found = GameObjectBindings::GetComponentsInternal(*gameObject, TypeOf(ScriptClass("ITarget")), true, false,
                                                                         true, false, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    // The matches keep component order: the probe was added before Targeted. Other and SubSeeker
    // do not implement the interface and are left out.
    EXPECT_EQ(Elements(found), (std::vector<ScriptingObjectPtr>{probeWrapper, targeted->GetInstance()}));
    // The first flag of the call was true, so the array's element class is the searched interface
    // itself.
    EXPECT_EQ(Scripting::GetObjectClass(found), Scripting::GetArrayClass(ScriptClass("ITarget"), 1));
    // Without the search type the array is one of Component.
    found = GameObjectBindings::GetComponentsInternal(*gameObject, TypeOf(ScriptClass("Seeker")), false, false, true, false,
                                                      nullptr, &exception);
    EXPECT_EQ(Elements(found), (std::vector<ScriptingObjectPtr>{sub->GetInstance()}));
    EXPECT_EQ(Scripting::GetObjectClass(found), Scripting::GetArrayClass(CoreClass("Component"), 1));
    // No match: null for single queries, an empty array for multiple ones.
    GameObject* bare = MakeObject("bare");
    EXPECT_EQ(Single(GameObjectBindings::GetComponentArgs(*bare, TypeOf(ScriptClass("Seeker")))), nullptr);
    found = GameObjectBindings::GetComponentsInternal(*bare, TypeOf(ScriptClass("ITarget")), true, true, true, false, nullptr,
                                                      &exception);
    // Checked before Elements is used, because that helper would turn a null array into an empty
    // vector and hide the difference.
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(Elements(found).empty());
}

TEST_F(ComponentQueryTest, ActivityRulesOfTheWalks)
{
    // root (inactive) -> hidden (own flag cleared) -> deep; root -> shown
    GameObject* root = MakeObject("root", nullptr, false);
    // The last argument clears the object's own flag. The object deep below it keeps its flag set
    // and is inactive merely through its ancestors.
    GameObject* hidden = MakeObject("hidden", root, false);
    GameObject* deep = MakeObject("deep", hidden);
    GameObject* shown = MakeObject("shown", root);
    AddScript(*hidden, "Seeker");
    AddScript(*deep, "Seeker");
    KavexBehaviour* shownSeeker = AddScript(*shown, "Seeker");
    KavexBehaviour* rootOther = AddScript(*root, "Other");
    ScriptingObjectPtr seeker = TypeOf(ScriptClass("Seeker"));

    // GetComponent has no activity test on the object itself.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentArgs(*root, TypeOf(ScriptClass("Other")))), rootOther->GetInstance());
    // The starting object is searched although inactive; a child with its own
    // flag cleared is skipped with its whole subtree.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentInChildrenArgs(*root, TypeOf(ScriptClass("Other")), false)),
              rootOther->GetInstance());
    // With root inactive, shown is inactive in the hierarchy too, yet it is found: the downward
    // walk looks at each child's own flag. The walk meets hidden earlier, and its script and the
    // one on deep must both be passed over.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentInChildrenArgs(*root, seeker, false)), shownSeeker->GetInstance());
    // Counting inactive objects, the walk reaches hidden before shown. Index 0 on hidden is its
    // transform, so the script added by AddScript sits at index 1.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentInChildrenArgs(*root, seeker, true)),
              Scripting::ScriptingWrapperFor(hidden->GetComponentPairAtIndex(1).component));
    // GetComponentInParent tests activity at every level: nothing under an inactive root.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentInParentArgs(*deep, seeker)), nullptr);
    // The script is on root, which is inactive itself, so it stays out of reach. The same query
    // succeeds once root is activated below.
    EXPECT_EQ(Single(GameObjectBindings::GetComponentInParentArgs(*shown, TypeOf(ScriptClass("Other")))), nullptr);
    root->SetSelfActive(true);
    EXPECT_EQ(Single(GameObjectBindings::GetComponentInParentArgs(*shown, TypeOf(ScriptClass("Other")))),
              rootOther->GetInstance());
    // The collecting walk over parents keeps the order self, parent, grandparent.
    hidden->SetSelfActive(true);
    ScriptingExceptionPtr exception = nullptr;
    // Inactive objects are excluded in this call, so it gives three results because root and
    // hidden have both been activated by now.
    ScriptingObjectPtr behaviours = GameObjectBindings::GetComponentsInternal(*deep, TypeOf(CoreClass("KavexBehaviour")), true,
                                                                              true, false, true, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    const std::vector<ScriptingObjectPtr> upward = Elements(behaviours);
    // One script each from deep, hidden and root. The size must hold before index 2 is read.
    ASSERT_EQ(upward.size(), 3u);
    EXPECT_EQ(upward[2], rootOther->GetInstance());
}

TEST_F(ComponentQueryTest, ErrorsGoToTheOutParameter)
{
    GameObject* gameObject = MakeObject("a");
    ScriptingExceptionPtr exception = nullptr;
    // The null type is reported through the out parameter and not by a native failure; the call
    // itself returns null.
    EXPECT_EQ(GameObjectBindings::GetComponentFromType(*gameObject, nullptr, &exception), nullptr);
    EXPECT_EQ(ClassNameOf(exception), "ArgumentException");
    EXPECT_EQ(MessageOf(exception), "Type cannot be null.");

    // A child transform caught without its game object ends the search, even
    // before a later child that would match.
    GameObject* later = MakeObject("later", gameObject);
    AddScript(*later, "Seeker");
    Transform* orphan = NewRegisteredObject<Transform>();
    // This sets just the orphan's link to its parent. The parent's list of children is edited by
    // hand below, which together gives a child transform that has no game object.
    orphan->SetParentLinkUnchecked(gameObject->GetTransformPtr());
    dynamic_array<Transform*>& children = gameObject->GetTransformPtr()->GetChildrenInternal();
    children.push_back(orphan);
    // The list was later, orphan; after the swap the walk meets the orphan first. In the old order
    // the matching script on later could have ended the single query before the error.
    std::swap(children[0], children[1]);
    // The variable still holds the exception of the null type query, so it is cleared to keep the
    // next check from passing on the old one.
    exception = nullptr;
    EXPECT_EQ(GameObjectBindings::GetComponentInChildren(*gameObject, TypeOf(ScriptClass("Seeker")), true, &exception), nullptr);
    EXPECT_EQ(ClassNameOf(exception), "InvalidOperationException");
    EXPECT_EQ(MessageOf(exception),
              "Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.");
    // Undoes the setup from both sides. After the swap the orphan is at index 0, and unlinking it
    // keeps teardown from walking into a transform without a game object.
    children.erase(children.begin());
    orphan->SetParentLinkUnchecked(nullptr);
}

TEST_F(ComponentQueryTest, ListsAreFilledInPlace)
{
    GameObject* gameObject = MakeObject("a");
    KavexBehaviour* first = AddScript(*gameObject, "Seeker");
    KavexBehaviour* second = AddScript(*gameObject, "SubSeeker");
    ScriptingObjectPtr seeker = TypeOf(ScriptClass("Seeker"));
    // Seeker also matches its subclass, so each list must end up with these two, in the order in
    // which they were added.
    const std::vector<ScriptingObjectPtr> expected{first->GetInstance(), second->GetInstance()};
    // A non-null filler: an element that a query fails to overwrite or clear stands out in the
    // checks below.
    ScriptingObjectPtr junk = Scripting::ScriptingWrapperFor(gameObject);

    struct Case
    {
        const char* name;
        uint32_t capacity; // 0: no storage
        bool foreignStorage;
        uint32_t lengthAfter;
    };
    // Two components match. Storage of at least two elements is kept at its length, while missing
    // or shorter storage is replaced by an array of exactly two. The foreign row shows that length
    // alone is not enough: six elements of the wrong class also give way to a new array of two.
    const Case cases[] = {
        {"larger storage", 6, false, 6},
        {"exact storage", 2, false, 2},
        {"short storage", 1, false, 2},
        {"no storage", 0, false, 2},
        {"foreign storage", 6, true, 2},
    };
    for (const Case& c : cases)
    {
        ObjectList* list = NewList(c.capacity);
        // Foreign storage is not filled with junk. Its elements are 32-bit integers, so writing
        // object pointers into them would run past the end of the array.
        if (c.foreignStorage)
            list->m_Items = reinterpret_cast<KavexArrayOf<KavexObject*>*>(
                Scripting::NewScriptingArray(GetCommonScriptingClasses()->int32, sizeof(int32_t), c.capacity));
        else
            for (uint32_t i = 0; i < c.capacity; ++i)
                (*list->m_Items)[i] = junk;
        // The list claims to be full at the start, so the final size of 2 must come from the
        // query.
        list->m_Size = int32_t(c.capacity);
        list->m_Version = 5;
        ScriptingExceptionPtr exception = nullptr;
        // With a list given, the results go into the list and the call itself returns null.
        EXPECT_EQ(GameObjectBindings::GetComponentsInternal(*gameObject, seeker, false, false, true, false,
                                                            reinterpret_cast<ScriptingObjectPtr>(list), &exception),
                  nullptr);
        ASSERT_EQ(exception, nullptr) << c.name << ": " << MessageOf(exception);
        ASSERT_NE(list->m_Items, nullptr) << c.name;
        // Whether the storage was kept or replaced, its class must be an array of plain objects
        // afterwards.
        EXPECT_EQ(Scripting::GetObjectClass(reinterpret_cast<ScriptingObjectPtr>(list->m_Items)),
                  Scripting::GetArrayClass(GetCommonScriptingClasses()->systemObject, 1))
            << c.name;
        ASSERT_EQ(list->m_Items->Length(), c.lengthAfter) << c.name;
        EXPECT_EQ(list->m_Size, 2) << c.name;
        // One fill counts as one change to the list, so the version goes from 5 to 6 whatever
        // happened to the storage.
        EXPECT_EQ(list->m_Version, 6) << c.name;
        EXPECT_EQ(std::vector<ScriptingObjectPtr>(&(*list->m_Items)[0], &(*list->m_Items)[0] + 2), expected) << c.name;
        // For the larger storage, elements 2 to 5 held junk and must now be null. For the other
        // rows the length is 2 and the loop does not run.
        for (uint32_t i = 2; i < c.lengthAfter; ++i)
            EXPECT_EQ((*list->m_Items)[i], nullptr) << c.name << " element " << i;
    }
}

TEST_F(ComponentQueryTest, OnlyAListThatCanHoldTheComponentsIsFilled)
{
    GameObject* gameObject = MakeObject("a");
    AddScript(*gameObject, "Seeker");
    // Three different misfits: a collection that is not generic, a generic list whose elements
    // cannot hold components, and an object that is no collection at all. Each must be refused
    // with the same exception class.
    const ScriptingObjectPtr notLists[] = {
        Scripting::NewObject(GetCommonScriptingClasses()->arrayList),
        Scripting::NewObject(gKavexClassSlot<IntList>),
        Scripting::ScriptingWrapperFor(gameObject),
    };
    for (ScriptingObjectPtr candidate : notLists)
    {
        // Declared inside the loop, so an exception raised for one candidate cannot satisfy the
        // check for the next.
        ScriptingExceptionPtr exception = nullptr;
        GameObjectBindings::GetComponentsInternal(*gameObject, TypeOf(ScriptClass("Seeker")), true, false, true, false, candidate,
                                                  &exception);
        EXPECT_EQ(ClassNameOf(exception), "ArgumentException") << ClassNameOf(candidate);
    }
}

TEST_F(ComponentQueryTest, FastPathAnswersEngineTypesWithTheCachedWrapper)
{
    GameObject* gameObject = MakeObject("a");
    QueryProbe* probe = AddProbe(*gameObject);
    KavexBehaviour* seeker = AddScript(*gameObject, "SubSeeker");
    ScriptingObjectPtr probeType = TypeOf(Scripting::GetClassFromImage(QueryTests::kProbeImage, "QuarnEngine", "QueryProbe"));
    ScriptingObjectPtr wrapper = ScriptingGetComponentFastPath(*gameObject, probeType);
    ASSERT_NE(wrapper, nullptr);
    // The wrapper's native pointer must be the probe, which shows that the wrapper belongs to this
    // component and not just to its class.
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), probe);
    // Asking again must give the identical wrapper, since managed code compares references.
    EXPECT_EQ(ScriptingGetComponentFastPath(*gameObject, probeType), wrapper);
    // A script class gets its answer through this entry too, and a subclass instance satisfies it.
    EXPECT_EQ(ScriptingGetComponentFastPath(*gameObject, TypeOf(ScriptClass("Seeker"))), seeker->GetInstance());
    // No camera is attached, and the absence gives null rather than an exception.
    EXPECT_EQ(ScriptingGetComponentFastPath(*gameObject, TypeOf(CoreClass("Camera"))), nullptr);
}

TEST_F(ComponentQueryTest, FastPathForgetsItsEngineTypesWhenTheDomainLoads)
{
    GameObject* gameObject = MakeObject("a");
    QueryProbe* probe = AddProbe(*gameObject);
    ScriptingClassPtr transformClass = CoreClass("Transform");
    ScriptingObjectPtr transformType = TypeOf(transformClass);
    // This first query makes the fast path remember which engine type belongs to the managed
    // Transform class. The rest of the test depends on that entry existing.
    EXPECT_EQ(ScriptingGetComponentFastPath(*gameObject, transformType),
              Scripting::ScriptingWrapperFor(gameObject->GetTransformPtr()));
    // The class is bound anew, as a domain load does; the load empties the cache.
    Scripting::SetClassUserData(transformClass, QueryProbe::GetClassType());
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
    // The same managed type now leads to the probe, so the engine type was read from the class
    // again. A remembered entry would still have returned the transform.
    EXPECT_EQ(ScriptingGetComponentFastPath(*gameObject, transformType), Scripting::ScriptingWrapperFor(probe));
    // Puts the real binding back, which later queries for Transform rely on, and uses the change
    // to test the second callback: the unload must empty the cache as well, or the probe would be
    // returned again.
    Scripting::SetClassUserData(transformClass, Transform::GetClassType());
    GlobalCallbacks::Get().beforeDomainUnload.Invoke();
    EXPECT_EQ(ScriptingGetComponentFastPath(*gameObject, transformType),
              Scripting::ScriptingWrapperFor(gameObject->GetTransformPtr()));
}

TEST_F(ComponentQueryTest, InternalCallsRaiseIntoTheCallingScript)
{
    GameObject* gameObject = MakeObject("a");
    KavexBehaviour* seeker = AddScript(*gameObject, "Seeker");
    ScriptingObjectPtr self = Scripting::ScriptingWrapperFor(gameObject);
    ScriptingClassPtr caller = ScriptClass("Caller");
    // Calls a static method of the managed Caller class, so the query passes through the internal
    // call as it would from a script. The exception is cleared before each call, so a result
    // cannot come from an earlier one.
    auto invoke = [&](const char* name, std::vector<void*> arguments, ScriptingExceptionPtr* exception) {
        *exception = nullptr;
        return Scripting::InvokeMethod(Scripting::GetMethod(caller, name), nullptr, arguments.data(),
                                       int32_t(arguments.size()), exception, 0);
    };
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invoke("GetComponent", {self, TypeOf(ScriptClass("Seeker"))}, &exception), seeker->GetInstance());
    EXPECT_EQ(exception, nullptr);
    invoke("GetComponent", {self, nullptr}, &exception);
    EXPECT_EQ(MessageOf(exception), "Type cannot be null.");
    // The fast path has a null check of its own to prove, with the same text as the ordinary
    // query.
    invoke("GetComponentFastPath", {self, nullptr}, &exception);
    EXPECT_EQ(MessageOf(exception), "Type cannot be null.");
    // A wrapper whose native object is gone.
    ScriptingObjectPtr stale = Scripting::NewObject(CoreClass("GameObject"));
    // The native side has no game object to search, so the failure surfaces in managed code as a
    // null reference exception.
    invoke("GetComponent", {stale, TypeOf(ScriptClass("Seeker"))}, &exception);
    EXPECT_EQ(ClassNameOf(exception), "NullReferenceException");
    // The component's list form fills the list from its game object.
    ObjectList* list = NewList(0);
    // The query starts from a component, here the script, and must search the game object that
    // owns it; the one transform found there proves that.
    invoke("GetComponentsOfComponent", {seeker->GetInstance(), TypeOf(CoreClass("Transform")), list}, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    EXPECT_EQ(list->m_Size, 1);
    // The refusal of an unsuitable list has to reach the managed caller as well, not just the
    // native out parameter.
    invoke("GetComponents", {self, TypeOf(ScriptClass("Seeker")), Scripting::NewObject(gKavexClassSlot<IntList>)},
           &exception);
    EXPECT_EQ(ClassNameOf(exception), "ArgumentException");
}

TEST_F(ComponentQueryTest, TheComponentsListFormGivesTheSearchsListForEngineTypesOnceTheirTypeIsKnown)
{
    GameObject* gameObject = MakeObject("a");
    AddProbe(*gameObject);
    KavexBehaviour* seeker = AddScript(*gameObject, "Seeker");
    AddScript(*gameObject, "SubSeeker");
    ScriptingClassPtr caller = ScriptClass("Caller");
    // Hands the exception back instead of failing the test, so the same helper serves the fills
    // that must succeed and the two that must be refused.
    auto fillFromComponent = [&](ScriptingObjectPtr type, ScriptingObjectPtr list) {
        ScriptingExceptionPtr exception = nullptr;
        void* arguments[] = {seeker->GetInstance(), type, list};
        Scripting::InvokeMethod(Scripting::GetMethod(caller, "GetComponentsOfComponent"), nullptr, arguments, 3, &exception, 0);
        return exception;
    };
    ScriptingObjectPtr junk = Scripting::ScriptingWrapperFor(gameObject);
    // Each call builds a new list with six filled elements, more than the matches on this object,
    // so the clearing of leftovers is compared as well.
    auto listWithJunk = [&] {
        ObjectList* list = NewList(6);
        for (uint32_t i = 0; i < 6; ++i)
            (*list->m_Items)[i] = junk;
        list->m_Size = 6;
        list->m_Version = 5;
        return list;
    };
    // Copies the whole storage and not just the first m_Size elements, so differences in the
    // cleared tail or in the length are noticed too.
    auto contents = [](ObjectList* list) {
        return std::vector<ScriptingObjectPtr>(&(*list->m_Items)[0], &(*list->m_Items)[0] + list->m_Items->Length());
    };
    // Engine types (answered by one scan once the first query has met them) and a script class (always searched).
    for (const char* typeName : {"Component", "Behaviour", "Transform", "Camera", "Seeker"})
    {
        ScriptingClassPtr klass = std::string(typeName) == "Seeker" ? ScriptClass(typeName) : CoreClass(typeName);
        ASSERT_NE(klass, nullptr) << typeName;
        ScriptingObjectPtr type = TypeOf(klass);
        // The reference result comes from the general search, with identical starting contents.
        // The component's list form must then reproduce it in full.
        ObjectList* searched = listWithJunk();
        ScriptingExceptionPtr exception = nullptr;
        GameObjectBindings::GetComponentsInternal(*gameObject, type, false, false, true, false, reinterpret_cast<ScriptingObjectPtr>(searched),
                                                  &exception);
        ASSERT_EQ(exception, nullptr) << typeName << ": " << MessageOf(exception);
        // The first round may still have to go through the search, while the second finds the type
        // already known. Both must give the same list.
        for (int32_t round = 0; round < 2; ++round)
        {
            ObjectList* filled = listWithJunk();
            ASSERT_EQ(fillFromComponent(type, reinterpret_cast<ScriptingObjectPtr>(filled)), nullptr) << typeName << " round " << round;
            EXPECT_EQ(filled->m_Size, searched->m_Size) << typeName << " round " << round;
            EXPECT_EQ(filled->m_Version, 6) << typeName << " round " << round;
            EXPECT_EQ(contents(filled), contents(searched)) << typeName << " round " << round;
        }
        // By now the type is known, so this shows that the quick route checks the list just as the
        // search does.
        EXPECT_EQ(ClassNameOf(fillFromComponent(type, Scripting::NewObject(gKavexClassSlot<IntList>))), "ArgumentException") << typeName;
    }
    EXPECT_EQ(MessageOf(fillFromComponent(nullptr, reinterpret_cast<ScriptingObjectPtr>(NewList(0)))), "Type cannot be null.");
}

TEST_F(ComponentQueryTest, TheComponentsListFormMatchesTheSearchOverObjectsOfManyComponentsAndEveryStorage)
{
    ScriptingClassPtr caller = ScriptClass("Caller");
    ScriptingObjectPtr junk = Scripting::ScriptingWrapperFor(MakeObject("junk"));
    struct Storage
    {
        const char* name;
        uint32_t capacity; // 0: no storage
        bool foreign;
    };
    // A query for Component gives one match more than the extra components: 16 extras make 17
    // matches and fit the exact storage, and 40 make 41 and still fit in 45. The foreign storage
    // is long enough too, so just its element class can cause a replacement.
    const Storage storages[] = {{"none", 0, false}, {"short", 2, false}, {"exact", 17, false},
                                {"long", 45, false}, {"foreign", 45, true}};
    auto listOf = [&](const Storage& storage) {
        // A foreign list starts without storage, because its array of Component is put in place by
        // hand right after.
        ObjectList* list = NewList(storage.foreign ? 0 : storage.capacity);
        if (storage.foreign)
            list->m_Items = reinterpret_cast<KavexArrayOf<KavexObject*>*>(
                Scripting::NewScriptingArray(CoreClass("Component"), sizeof(void*), storage.capacity));
        // Filling foreign storage is possible here, since its elements are references to engine
        // objects. With a capacity of 0 the loop does not run, so missing storage is not touched.
        for (uint32_t i = 0; i < storage.capacity; ++i)
            (*list->m_Items)[i] = junk;
        list->m_Size = int32_t(storage.capacity);
        list->m_Version = 5;
        return list;
    };
    auto contents = [](ObjectList* list) {
        // Storage may still be missing after a query without matches, so null is compared as an
        // empty vector instead of being read.
        return list->m_Items ? std::vector<ScriptingObjectPtr>(&(*list->m_Items)[0], &(*list->m_Items)[0] + list->m_Items->Length())
                             : std::vector<ScriptingObjectPtr>();
    };
    // Around the matches the stack holds (16): a transform and 0 to 40 probes
    // or scripts, with one probe left without a wrapper until the query.
    for (const int32_t extra : {0, 1, 15, 16, 17, 40})
    {
        GameObject* gameObject = MakeObject("a");
        for (int32_t i = 0; i < extra; ++i)
        {
            if (i % 3 == 2)
                AddScript(*gameObject, "Seeker");
            else
                AddProbe(*gameObject);
        }
        // The query starts from the transform, a component present at each size, even when no
        // extras were added.
        ScriptingObjectPtr self = Scripting::ScriptingWrapperFor(gameObject->GetTransformPtr());
        for (const char* typeName : {"Component", "Behaviour", "Transform"})
        {
            ScriptingObjectPtr type = TypeOf(CoreClass(typeName));
            for (const Storage& storage : storages)
            {
                // Names the combination of type, count and storage, since the same checks run for
                // each of them and a bare failure would not tell which one broke.
                const std::string what = std::string(typeName) + ", " + std::to_string(extra) + " more, storage " + storage.name;
                ObjectList* searched = listOf(storage);
                // Remembers the array before the query, so that it can be seen afterwards whether
                // it was kept or replaced.
                KavexArrayOf<KavexObject*>* searchedStorage = searched->m_Items;
                ScriptingExceptionPtr exception = nullptr;
                GameObjectBindings::GetComponentsInternal(*gameObject, type, false, false, true, false,
                                                          reinterpret_cast<ScriptingObjectPtr>(searched), &exception);
                ASSERT_EQ(exception, nullptr) << what << ": " << MessageOf(exception);
                ObjectList* filled = listOf(storage);
                KavexArrayOf<KavexObject*>* filledStorage = filled->m_Items;
                void* arguments[] = {self, type, filled};
                Scripting::InvokeMethod(Scripting::GetMethod(caller, "GetComponentsOfComponent"), nullptr, arguments, 3, &exception, 0);
                ASSERT_EQ(exception, nullptr) << what << ": " << MessageOf(exception);
                EXPECT_EQ(filled->m_Size, searched->m_Size) << what;
                EXPECT_EQ(filled->m_Version, 6) << what;
                // Compares decisions, not addresses: both routes must keep the caller's array, or
                // both must replace it. Equal contents alone would not reveal a needless new
                // array.
                EXPECT_EQ(filled->m_Items == filledStorage, searched->m_Items == searchedStorage) << what;
                EXPECT_EQ(contents(filled), contents(searched)) << what;
            }
        }
    }
}

// Needs no fixture, as it reads the table of internal calls and runs none of them.
TEST(ComponentQueryInternalCallRowsTest, TheQueryRowsHaveTheirNativeFunctions)
{
    using namespace ComponentQueryInternalCalls;
    // The functions have different signatures, so their addresses are brought to one pointer type
    // that can be stored and compared in a single table.
    const auto address = [](auto function) { return reinterpret_cast<const void*>(function); };
    const std::pair<const char*, const void*> rows[] = {
        {"QuarnEngine.GameObject::GetComponent", address(&GameObjectGetComponent)},
        {"QuarnEngine.GameObject::GetComponentFastPath", address(&GameObjectGetComponentFastPath)},
        {"QuarnEngine.GameObject::GetComponentInChildren", address(&GameObjectGetComponentInChildren)},
        {"QuarnEngine.GameObject::GetComponentInParent", address(&GameObjectGetComponentInParent)},
        {"QuarnEngine.GameObject::GetComponentsInternal", address(&GameObjectGetComponentsInternal)},
        {"QuarnEngine.Component::GetComponentFastPath", address(&ComponentGetComponentFastPath)},
        {"QuarnEngine.Component::GetComponentsForListInternal", address(&ComponentGetComponentsForListInternal)},
    };
    for (const auto& [name, function] : rows)
    {
        const int32_t found = FindInternalCallRow(name);
        // A negative index means that the name has no row, so the test stops before the index is
        // used.
        ASSERT_GE(found, 0) << name;
        // A row can exist and still be a stub; this and the address check together prove that the
        // name leads to the real function.
        EXPECT_FALSE(IsInternalCallListStub(found)) << name;
        EXPECT_EQ(GetInternalCallListFunction(found), function) << name;
    }
}
} // namespace
