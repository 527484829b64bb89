/*
 * Checks the free functions that search, message and describe game objects: component lookup up
 * and down the hierarchy, the main camera, message delivery, reset and awake, and hierarchy paths.
 * Small component classes are registered as runtime types with storage in this file, so type
 * queries can tell a base from a derived class. Their overrides and the message callback append to
 * the shared gCalls list, which SetUp empties and the tests that read it empty again just before
 * the call they measure. The fixture also resets scene, transform dispatch and main camera state
 * around the tests, because that state is global.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gUtilityProbeType;
Type gDerivedProbeType;
Type gTestCameraType;
std::vector<std::string> gCalls;

class Probe : public Component
{
public:
    Probe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gUtilityProbeType; }
    const Type* GetType() const override { return &gUtilityProbeType; }
    void Reset() override { gCalls.push_back("reset"); }
    void AfterReset() override { gCalls.push_back("afterReset"); }
    void AwakeFromLoad(int32_t mode) override { gCalls.push_back("awake" + std::to_string(mode)); }
};

// Registered with gUtilityProbeType as its base, so a search for the base type also finds this
// class, while a search for gDerivedProbeType does not find a plain Probe.
class DerivedProbe : public Probe
{
public:
    DerivedProbe(MemLabelId label, ObjectCreationMode mode) : Probe(label, mode) {}
    static const Type* GetClassType() { return &gDerivedProbeType; }
    const Type* GetType() const override { return &gDerivedProbeType; }
};

// Stands in for the camera class: a component with an enabled flag.
class TestCamera : public Component
{
public:
    TestCamera(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gTestCameraType; }
    const Type* GetType() const override { return &gTestCameraType; }
    bool enabled = true;
};

// The downcast is unchecked, so the component must really be a TestCamera. That holds because this
// function is handed to SetMainCameraClass together with gTestCameraType.
bool IsTestCameraEnabled(const Component& camera)
{
    return static_cast<const TestCamera&>(camera).enabled;
}

// Stores the receiver's name. For a component this comes out as the name of its game object, which
// is how a test can tell which objects the message reached.
void RecordReceiver(Object* receiver, int32_t, MessageData&)
{
    gCalls.push_back(receiver->GetName());
}

void RegisterHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gUtilityProbeType, kOnLevelWasLoaded, &RecordReceiver, GetMessageParameterType(kMessageParameterInt));
}

// The optional init function becomes the initializeClass hook of the type. Message callbacks are
// registered from there instead of from a test body.
void Register(Type* storage, const Type* base, const char* name, int32_t id, ObjectFactory factory, void (*init)() = nullptr)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, base, name, "", id, 64, false);
    desc.init.factory = factory;
    desc.initializeClass = init;
    RegisterRuntimeType(desc);
}

class GameObjectUtilityTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        // Probe goes first because the DerivedProbe registration names it as base. The last entry
        // carries RegisterHandlers, although the callback it installs is for Probe.
        Register(&gUtilityProbeType, Component::GetClassType(), "Probe", 5700, &ProduceObjectOfClass<Probe>);
        Register(&gDerivedProbeType, &gUtilityProbeType, "DerivedProbe", 5701, &ProduceObjectOfClass<DerivedProbe>);
        Register(&gTestCameraType, Component::GetClassType(), "TestCamera", 5702, &ProduceObjectOfClass<TestCamera>, &RegisterHandlers);
    }
    void SetUp() override
    {
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
        ObjectModelTest::SetUp();
        GetSceneManager().SetActiveScene(GetSceneManager().CreateScene());
        gCalls.clear();
    }
    void TearDown() override
    {
        // Forgets the camera type and its enabled check, so that the next test again starts with
        // no camera class known, as the first FindMainCamera expectation requires.
        ResetMainCameraClassForTests();
        ObjectModelTest::TearDown();
        ResetSceneManagerForTests();
    }

    // Builds a named object with a Transform, which has to be attached before SetParent because
    // parenting works on transforms. With active set to false the object keeps the inactive state
    // it was created in.
    GameObject* Make(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        if (parent)
        {
            EXPECT_TRUE(go->GetTransformPtr()->SetParent(parent->GetTransformPtr()));
        }
        if (active)
            go->SetSelfActive(true);
        return go;
    }
    template <class T>
    T* Add(GameObject* go, const char* name = nullptr)
    {
        T* component = NewRegisteredObject<T>();
        go->AddComponentInternal(component);
        if (name)
            go->SetName(name);
        return component;
    }
    // Copies the result into a std::vector, so that an expectation compares both the contents and
    // the order with a braced list.
    static std::vector<Component*> Children(GameObject* go, uint32_t flags, const Type* type)
    {
        dynamic_array<Component*> found;
        GetComponentsInChildren(*go, flags, type, found);
        return std::vector<Component*>(found.begin(), found.end());
    }
};

TEST_F(GameObjectUtilityTest, ComponentInParentLooksAtItselfFirstThenUpToTheRoot)
{
    GameObject* car = Make("Car");
    GameObject* wheel = Make("Wheel", car);
    GameObject* bolt = Make("Bolt", wheel);
    Probe* onCar = Add<Probe>(car);
    DerivedProbe* onWheel = Add<DerivedProbe>(wheel);

    EXPECT_EQ(GetComponentInParent(*wheel, &gUtilityProbeType), onWheel);
    EXPECT_EQ(GetComponentInParent(*bolt, &gUtilityProbeType), onWheel);
    EXPECT_EQ(GetComponentInParent(*bolt, &gDerivedProbeType), onWheel);
    // The car carries a plain Probe and has no parent, so the search for the derived type runs out
    // at the root.
    EXPECT_EQ(GetComponentInParent(*car, &gDerivedProbeType), nullptr);
    EXPECT_EQ(GetComponentInParent(*car, &gUtilityProbeType), onCar);

    // Without a Transform the lookup yields null, even though the object itself carries a matching
    // component.
    GameObject* loose = NewRegisteredObject<GameObject>();
    Add<Probe>(loose);
    EXPECT_EQ(GetComponentInParent(*loose, &gUtilityProbeType), nullptr);
}

TEST_F(GameObjectUtilityTest, ComponentsInChildrenFollowActivityAndPreOrder)
{
    // root ─ a (inactive) ─ a1 (own flag on, inactive in the hierarchy)
    //      └ b ─ b1
    GameObject* root = Make("root");
    GameObject* a = Make("a", root, false);
    GameObject* a1 = Make("a1", a);
    GameObject* b = Make("b", root);
    GameObject* b1 = Make("b1", b);
    Probe* pRoot = Add<Probe>(root);
    DerivedProbe* pRoot2 = Add<DerivedProbe>(root);
    Probe* pA = Add<Probe>(a);
    Probe* pA1 = Add<Probe>(a1);
    Probe* pB1 = Add<Probe>(b1);
    Add<TestCamera>(b);

    // The root's two probes come in the order they were added. The inactive a is skipped together
    // with a1, and b adds nothing because it has just a camera, which leaves b1.
    EXPECT_EQ(Children(root, 0, &gUtilityProbeType), (std::vector<Component*>{pRoot, pRoot2, pB1}));
    EXPECT_EQ(Children(root, kComponentsIncludeInactive, &gUtilityProbeType), (std::vector<Component*>{pRoot, pRoot2, pA, pA1, pB1}));
    EXPECT_EQ(Children(root, 0, &gDerivedProbeType), (std::vector<Component*>{pRoot2}));
    EXPECT_EQ(Children(a, 0, &gUtilityProbeType), std::vector<Component*>{});

    // A child whose own activity passes is found under an inactive parent.
    a->SetSelfActive(true);
    root->SetSelfActive(false);
    EXPECT_EQ(Children(root, 0, &gUtilityProbeType), std::vector<Component*>{});
    // Once detached, a no longer hangs below the inactive root. Its own flag then decides, and
    // both a and a1 count as active.
    ASSERT_TRUE(a->GetTransformPtr()->SetParent(nullptr));
    EXPECT_EQ(Children(a, 0, &gUtilityProbeType), (std::vector<Component*>{pA, pA1}));
}

TEST_F(GameObjectUtilityTest, TransformOfObject)
{
    GameObject* car = Make("Car");
    Probe* probe = Add<Probe>(car);
    GameObject* loose = NewRegisteredObject<GameObject>();
    // This component is never added to a game object, so there is no owner to take a transform
    // from.
    Probe* orphan = NewRegisteredObject<Probe>();

    EXPECT_EQ(GetTransformOfObject(car), car->GetTransformPtr());
    EXPECT_EQ(GetTransformOfObject(probe), car->GetTransformPtr());
    EXPECT_EQ(GetTransformOfObject(nullptr), nullptr);
    EXPECT_EQ(GetTransformOfObject(loose), nullptr);
    EXPECT_EQ(GetTransformOfObject(orphan), nullptr);
}

TEST_F(GameObjectUtilityTest, MainCameraIsTheFirstEnabledTaggedCamera)
{
    GameObject* first = Make("first");
    GameObject* second = Make("second");
    GameObject* untaggedGo = Make("untagged");
    GameObject* noCamera = Make("noCamera");
    TestCamera* cameraA = Add<TestCamera>(first);
    TestCamera* cameraB = Add<TestCamera>(second);
    TestCamera* untagged = Add<TestCamera>(untaggedGo);
    // The object without a camera gets the tag too, so the search must pass over tagged objects
    // that lack the component. The untagged object has an enabled camera that must never be
    // returned.
    for (GameObject* go : {first, second, noCamera})
        go->SetTag(5);

    EXPECT_EQ(FindMainCamera(), nullptr) << "no camera class known yet";
    SetMainCameraClass(&gTestCameraType, &IsTestCameraEnabled);

    Component* found = FindMainCamera();
    // Either tagged camera is accepted as the first one, so the test does not depend on the order
    // of the tagged list. The remaining steps work with whichever was not found.
    ASSERT_TRUE(found == cameraA || found == cameraB);
    TestCamera* other = found == cameraA ? cameraB : cameraA;
    static_cast<TestCamera*>(found)->enabled = false;
    EXPECT_EQ(FindMainCamera(), other);
    other->enabled = false;
    EXPECT_EQ(FindMainCamera(), nullptr);
    EXPECT_TRUE(untagged->enabled);

    other->enabled = true;
    // The camera is enabled again here, so the null result can come just from its game object
    // being inactive.
    other->GetGameObject().SetSelfActive(false);
    EXPECT_EQ(FindMainCamera(), nullptr) << "inactive game objects are not in the tagged list";
}

TEST_F(GameObjectUtilityTest, MessageReachesOnlyGameObjectsActiveInTheHierarchy)
{
    GameObject* root = Make("root");
    GameObject* child = Make("child", root);
    GameObject* off = Make("off", root, false);
    // Its own flag is on, but its parent is off, so it is inactive in the hierarchy and must not
    // get the message.
    GameObject* under = Make("under", off);
    for (GameObject* go : {root, child, off, under})
        Add<Probe>(go);

    gCalls.clear();
    MessageData data;
    SendMessageToActiveGameObjects(kOnLevelWasLoaded, data);
    // Sorting takes the delivery order out of the comparison.
    std::sort(gCalls.begin(), gCalls.end());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"child", "root"}));
}

TEST_F(GameObjectUtilityTest, ResetAndAwakeRunsInOrder)
{
    Probe* probe = NewRegisteredObject<Probe>();
    gCalls.clear();
    ResetAndAwakeObject(*probe);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"reset", "afterReset", "awake0"}));
}

TEST_F(GameObjectUtilityTest, DescriptionsAndHierarchyPaths)
{
    GameObject* car = Make("Car");
    GameObject* wheel = Make("Wheel", car);
    Probe* onWheel = Add<Probe>(wheel);
    GameObject* player = Make("Player");
    // Has a name but no Transform, so its path is expected to be empty and not "Loose".
    GameObject* loose = NewRegisteredObject<GameObject>();
    loose->SetName("Loose");
    Probe* orphan = NewRegisteredObject<Probe>();

    EXPECT_STREQ(GetObjectDescription(player).c_str(), "Player (QuarnEngine.GameObject)");
    EXPECT_STREQ(GetObjectDescription(nullptr).c_str(), "null");
    // A component is described by the name of its game object followed by its own type.
    EXPECT_STREQ(GetObjectDescription(onWheel).c_str(), "Wheel (QuarnEngine.Probe)");

    struct PathCase
    {
        const Object* object;
        const char* path;
        const char* description;
    };
    const PathCase cases[] = {
        {wheel, "Car/Wheel", "Scene hierarchy path \"Car/Wheel\""},
        {onWheel, "Car/Wheel", "Scene hierarchy path \"Car/Wheel\""},
        {car, "Car", "Scene hierarchy path \"Car\""},
        {nullptr, "", ""},
        {loose, "", ""},
        {orphan, "", ""},
    };
    for (const PathCase& c : cases)
    {
        EXPECT_STREQ(GetHierarchyPath(c.object).c_str(), c.path);
        EXPECT_STREQ(GetHierarchyPathDescription(c.object).c_str(), c.description);
    }
}
}
