// Wrappers of engine objects over a scripting manager set up in code: one
// per object, the nearest base's class, none for objects that bring their
// own, the first connection wins, and destruction cuts the wrapper off.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Its address identifies the class: GetClassType and GetType return it, and RegisterTestClasses
// fills in the registration for it.
Type gOwnObjectHostType;

// Stands for a script component: its managed object comes from elsewhere.
class OwnObjectHost : public Component
{
public:
    OwnObjectHost(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gOwnObjectHostType; }
    const Type* GetType() const override { return &gOwnObjectHostType; }
    // This answer makes ScriptingWrapperFor return null for the object instead of creating a
    // wrapper, until one has been connected explicitly.
    bool HasOwnScriptingObject() const override { return true; }
};

// A native record that is no Object: its holder comes first.
struct HandleRecord
{
    // Must stay the first member. The wrapper's cached pointer is expected to equal the record's
    // address, and that holds because the handle and the record start at the same place.
    ScriptingGCHandle m_Handle;
    int32_t m_Payload = 7;
};

// Leaves the scripting manager unstarted, so that a test can look at the state before it exists.
// Tests that need wrappers call StartManager first.
class ScriptingObjectWrapperTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gOwnObjectHostType, Component::GetClassType(), "OwnObjectHost", "",
                                                         5310, sizeof(OwnObjectHost), false);
        // Set before the descriptor is registered, so that the registered type can produce
        // instances.
        desc.init.factory = &ProduceObjectOfClass<OwnObjectHost>;
        RegisterRuntimeType(desc);
    }

    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // Class tables filled by an earlier test would otherwise carry over into this one.
        // TearDown resets them again for whatever test runs next.
        ResetScriptingClassesTablesForTests();
    }

    // Clears the scripting state first, while the object model set up by the base fixture is still
    // in place.
    void TearDown() override
    {
        SetScriptStackTraceCallback(nullptr);
        ResetScriptingClassesTablesForTests();
        ObjectModelTest::TearDown();
    }

    void StartManager()
    {
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    }

    // Needs StartManager to have run, since it goes through m_Manager.
    ScriptingClassPtr CoreClass(const char* name) const
    {
        return m_Manager->GetClassFromAssembly("QuarnEngine.dll", "QuarnEngine", name);
    }

    // Null until StartManager, and set back to null by the test that destroys the manager early.
    KavexManager* m_Manager = nullptr;
};

TEST_F(ScriptingObjectWrapperTest, NoWrapperBeforeTheScriptingManagerExists)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    EXPECT_EQ(Scripting::ScriptingWrapperFor(go), nullptr);
    // The refused request must not leave the object marked as having a wrapper.
    EXPECT_FALSE(go->HasScriptingWrapper());
    EXPECT_EQ(Scripting::ScriptingWrapperFor(nullptr), nullptr);
}

TEST_F(ScriptingObjectWrapperTest, OneWrapperPerObjectOfItsOwnOrTheNearestBaseClass)
{
    StartManager();
    GameObject* go = NewRegisteredObject<GameObject>();
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(go);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(wrapper), CoreClass("GameObject"));
    // Asking again returns the same managed object, so scripts see one identity per native object.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(go), wrapper);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), go);
    EXPECT_EQ(Scripting::GetInstanceIDFromScriptingWrapper(wrapper), go->GetInstanceID());
    EXPECT_EQ(Scripting::ScriptingWrapperForInstanceID(go->GetInstanceID()), wrapper);
    // A strong handle keeps the wrapper from being collected for as long as the native object
    // holds it.
    EXPECT_EQ(go->GetScriptingHandle().m_Weakness, kGCHandleStrong);

    // The tag manager has no class of its own: the root's stands in.
    TagManager* tags = NewRegisteredObject<TagManager>();
    ScriptingObjectPtr tagWrapper = Scripting::ScriptingWrapperFor(tags);
    ASSERT_NE(tagWrapper, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(tagWrapper), CoreClass("Object"));
}

TEST_F(ScriptingObjectWrapperTest, ObjectsThatBringTheirOwnGetNone)
{
    StartManager();
    Object* host = NewRegisteredObject<OwnObjectHost>();
    EXPECT_EQ(Scripting::ScriptingWrapperFor(host), nullptr);
    // The object has to stay unbound after the refusal, or the connection made below would lose to
    // an earlier one.
    EXPECT_FALSE(host->HasScriptingWrapper());
    // Once its own object is connected, that one is handed out.
    ScriptingObjectPtr own = Scripting::NewObject(CoreClass("Behaviour"));
    EXPECT_EQ(Scripting::ConnectScriptingWrapperToObject(own, host), own);
    EXPECT_EQ(Scripting::ScriptingWrapperFor(host), own);
}

TEST_F(ScriptingObjectWrapperTest, TheFirstConnectionWinsAndTheSecondWrapperStaysDisconnected)
{
    StartManager();
    GameObject* go = NewRegisteredObject<GameObject>();
    ScriptingObjectPtr first = Scripting::NewObject(CoreClass("GameObject"));
    ScriptingObjectPtr second = Scripting::NewObject(CoreClass("GameObject"));
    EXPECT_EQ(Scripting::ConnectScriptingWrapperToObject(first, go), first);
    // The return value is the wrapper that is bound, not the one passed in. A caller must carry on
    // with the result, since its own candidate may have lost.
    EXPECT_EQ(Scripting::ConnectScriptingWrapperToObject(second, go), first);
    // The loser gets neither pointer nor instance ID, so it cannot be taken for a second wrapper
    // of the same object.
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(second), nullptr);
    EXPECT_EQ(Scripting::GetInstanceIDFromScriptingWrapper(second), 0);
    EXPECT_EQ(Scripting::ScriptingWrapperFor(go), first);
}

// Lets two threads connect different wrappers to one object at the same moment, then checks that
// both were told the same winner.
TEST_F(ScriptingObjectWrapperTest, ConcurrentConnectionsBindExactlyOneWrapper)
{
    StartManager();
    GameObject* go = NewRegisteredObject<GameObject>();
    ScriptingObjectPtr candidates[2] = {Scripting::NewObject(CoreClass("GameObject")),
                                        Scripting::NewObject(CoreClass("GameObject"))};
    ScriptingObjectPtr results[2] = {nullptr, nullptr};
    // Serves as a start line: each thread counts itself in and spins until the count is 2, so
    // neither connects before the other is ready.
    std::atomic<int> ready{0};
    auto connect = [&](int index) {
        ready.fetch_add(1);
        while (ready.load() < 2) {}
        // Each thread writes its own slot, so the array needs no lock.
        results[index] = Scripting::ConnectScriptingWrapperToObject(candidates[index], go);
    };
    // The runtime's GC handles are taken on whichever thread connects: attach the helper.
    std::thread other([&] {
        Scripting::ThreadAttach(Scripting::GetDomain());
        connect(1);
    });
    // Has to come after the helper thread is created, because this call spins until the helper has
    // counted itself in.
    connect(0);
    // The join makes the helper's result visible here, so it must come before the results are
    // read.
    other.join();
    EXPECT_EQ(results[0], results[1]);
    ScriptingObjectPtr bound = Scripting::ScriptingWrapperFor(go);
    EXPECT_EQ(bound, results[0]);
    // Which candidate wins is left open. If the first does, the sum is 1 + 0; two bound wrappers
    // would give 2, and none would give 0.
    const int connected = (Scripting::GetCachedPtrFromScriptingWrapper(candidates[0]) == go) +
                          (Scripting::GetCachedPtrFromScriptingWrapper(candidates[1]) == go);
    EXPECT_EQ(connected, 1);
}

TEST_F(ScriptingObjectWrapperTest, DestructionCutsTheOldWrapperOff)
{
    StartManager();
    GameObject* go = NewRegisteredObject<GameObject>();
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(go);
    ASSERT_NE(wrapper, nullptr);
    // Saved beforehand, because the object cannot be asked for its ID once it is destroyed.
    const int32_t id = go->GetInstanceID();
    DestroySingleObject(go);
    // The managed object itself is still there after the destruction; what it loses is its pointer
    // and its ID.
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
    EXPECT_EQ(Scripting::GetInstanceIDFromScriptingWrapper(wrapper), 0);
    EXPECT_EQ(Scripting::ScriptingWrapperForInstanceID(id), nullptr);
    // Zero stands for no object in both directions: ID 0 finds no wrapper, and a null wrapper
    // reports ID 0.
    EXPECT_EQ(Scripting::ScriptingWrapperForInstanceID(0), nullptr);
    EXPECT_EQ(Scripting::GetInstanceIDFromScriptingWrapper(nullptr), 0);
}

TEST_F(ScriptingObjectWrapperTest, AnObjectOutlivingTheManagerStillCutsItsWrapperOff)
{
    StartManager();
    GameObject* go = NewRegisteredObject<GameObject>();
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(go);
    ASSERT_NE(wrapper, nullptr);
    // Reverses the usual order of destruction. Cutting the wrapper off must therefore not depend
    // on the manager still being there.
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    DestroySingleObject(go);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
}

TEST_F(ScriptingObjectWrapperTest, RecordsWithAHolderGetOneObjectPointingBackAtThem)
{
    StartManager();
    HandleRecord record;
    ScriptingClassPtr klass = CoreClass("Object");
    // Without a holder there is nowhere to keep the wrapper, so the result is null.
    EXPECT_EQ(Scripting::GetOrCreateWrapperForHandle(nullptr, klass), nullptr);
    ScriptingObjectPtr created = Scripting::GetOrCreateWrapperForHandle(&record.m_Handle, klass);
    ASSERT_NE(created, nullptr);
    // The call received the handle's address, yet the cached pointer leads to the whole record,
    // since the handle is its first member. Both sides are cast to void* because their static
    // types differ.
    EXPECT_EQ(static_cast<void*>(Scripting::GetCachedPtrFromScriptingWrapper(created)), static_cast<void*>(&record));
    EXPECT_EQ(Scripting::GetOrCreateWrapperForHandle(&record.m_Handle, klass), created);
    // The record is a local, so the handle is released while the record that the wrapper points to
    // still exists.
    record.m_Handle.ReleaseAndClear();
}
} // namespace
