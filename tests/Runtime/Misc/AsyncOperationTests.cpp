// AsyncOperation's native continuation and its script-side completion event,
// the latter over the linked runtime with a small managed AsyncOperation class.
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The managed events raised, by wrapper, in order.
std::vector<KavexObject*> gManagedEvents;

// Records its own address, so a test can tell which wrapper was called and how often.
struct ManagedAsyncOperation : KavexObject
{
    void InvokeCompletionEvent() { gManagedEvents.push_back(this); }
};
} // namespace

// The image, namespace and class name must match the strings NewManagedWrapper looks up, or no
// wrapper can be made.
KX_CLASS("QuarnEngine.CoreModule.dll", "QuarnEngine", "AsyncOperation", ManagedAsyncOperation, KavexObject)
    KX_METHOD(InvokeCompletionEvent)
KX_END()

namespace
{
Type gWaiterType;

class Waiter : public Object
{
public:
    Waiter(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gWaiterType; }
    const Type* GetType() const override { return &gWaiterType; }
};

// Reports itself done from the start with constant answers. Nothing here completes it by itself,
// so each test decides when completion happens by calling InvokeCompletionEvent.
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(MemLabelId label) : AsyncOperation(label) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
    int GetPriority() override { return 0; }
    void SetPriority(int) override {}
    bool GetAllowSceneActivation() override { return true; }
    void SetAllowSceneActivation(bool) override {}
};

// What the callbacks saw.
struct Journal
{
    std::vector<int32_t> completedTargets;
    int cleanups = 0;
};
Journal gJournal;

void OnComplete(Object* target, void* userData)
{
    // The target is used without a null check: the callback may only run while its target exists,
    // which DestroyedTargetRunsOnlyTheCleanup verifies.
    static_cast<Journal*>(userData)->completedTargets.push_back(target->GetInstanceID());
}
void OnCleanup(void* userData)
{
    ++static_cast<Journal*>(userData)->cleanups;
}

KavexObject* NewManagedWrapper()
{
    KavexClass* klass = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "AsyncOperation");
    return klass ? KavexObjectNew(klass) : nullptr;
}

class AsyncOperationTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc waiter = MakeTypeRegistration(&gWaiterType, Object::GetClassType(), "Waiter", "", 5200, sizeof(Waiter), false);
        waiter.init.factory = &ProduceObjectOfClass<Waiter>;
        RegisterRuntimeType(waiter);
    }
    void SetUp() override
    {
        // Wrappers need the script domain. If this fails, SetUp returns early with m_Operation
        // still null, which is why TearDown checks it.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        gJournal = Journal();
        gManagedEvents.clear();
        // The live handle count covers more than this test, so its starting value is kept and the
        // tests compare against the difference.
        m_LiveHandles = KavexGCHandleGetLiveCount();
        // Starts with one reference, owned by the fixture and given back in TearDown.
        m_Operation = NewThreadShared<TestOperation>(kMemDefault, __FILE__, __LINE__);
    }
    void TearDown() override
    {
        // Null when a test has released the operation itself. The release comes before the base
        // TearDown, while the object model is still up.
        if (m_Operation)
            m_Operation->Release();
        ObjectModelTest::TearDown();
    }

    TestOperation* m_Operation = nullptr;
    int32_t m_LiveHandles = 0;
};

TEST_F(AsyncOperationTest, CompletionRunsCallbackThenCleanupOnce)
{
    Waiter* waiter = NewRegisteredObject<Waiter>();
    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    m_Operation->InvokeCompletionEvent();
    // The first call used up the callback, so the second finds nothing to run and both counts stay
    // at one.
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(gJournal.completedTargets, std::vector<int32_t>{waiter->GetInstanceID()});
    EXPECT_EQ(gJournal.cleanups, 1);
    EXPECT_FALSE(m_Operation->HasCompletionCallback());
}

TEST_F(AsyncOperationTest, DestroyedTargetRunsOnlyTheCleanup)
{
    Waiter* waiter = NewRegisteredObject<Waiter>();
    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    // The operation can tell that its target is gone by completion time. The callback is then
    // skipped, but the cleanup still runs because the user data has to be given up either way.
    DestroySingleObject(waiter);
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gJournal.completedTargets.empty());
    EXPECT_EQ(gJournal.cleanups, 1);
}

TEST_F(AsyncOperationTest, ReplacedTargetReceivesTheCompletion)
{
    Waiter* first = NewRegisteredObject<Waiter>();
    Waiter* second = NewRegisteredObject<Waiter>();
    // A null cleanup is allowed; completion then runs the callback alone.
    SetCompletionCallback(*m_Operation, &OnComplete, first, &gJournal, nullptr);
    // Changes only the target: the callback and its user data stay as set, so the journal receives
    // the second waiter's id and not the first's.
    SetCompletionTarget(*m_Operation, second);
    EXPECT_EQ(m_Operation->GetCompletionTargetID(), second->GetInstanceID());
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(gJournal.completedTargets, std::vector<int32_t>{second->GetInstanceID()});
}

TEST_F(AsyncOperationTest, AbandoningRunsTheCleanupAndAfterCompletionDoesNothing)
{
    Waiter* waiter = NewRegisteredObject<Waiter>();
    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    // Runs the cleanup at once without the callback and forgets both, so the completion below has
    // nothing left to call.
    AbandonCompletionCallback(*m_Operation);
    EXPECT_EQ(gJournal.cleanups, 1);
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gJournal.completedTargets.empty());

    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    m_Operation->InvokeCompletionEvent();
    // Completion has already consumed the callback, so this adds no cleanup. The total of 2 is one
    // from the first abandoning and one from the completion.
    AbandonCompletionCallback(*m_Operation);
    EXPECT_EQ(gJournal.completedTargets.size(), 1u);
    EXPECT_EQ(gJournal.cleanups, 2);
}

TEST_F(AsyncOperationTest, WithoutAWrapperNoScriptIsCalled)
{
    m_Operation->InvokeCompletionEvent();
    // Setting null takes no handle, so the live count ends where it began.
    SetManagedWrapper(*m_Operation, nullptr);
    EXPECT_FALSE(m_Operation->GetManagedWrapperHandle().HasTarget());
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gManagedEvents.empty());
    EXPECT_EQ(KavexGCHandleGetLiveCount(), m_LiveHandles);
}

TEST_F(AsyncOperationTest, ManagedEventIsRaisedOnceAndTheHandleFreed)
{
    KavexObject* wrapper = NewManagedWrapper();
    ASSERT_NE(wrapper, nullptr);
    Waiter* waiter = NewRegisteredObject<Waiter>();
    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    SetManagedWrapper(*m_Operation, wrapper);
    ASSERT_TRUE(m_Operation->GetManagedWrapperHandle().HasTarget());
    // The wrapper is held through exactly one garbage collector handle, owned by the operation
    // until completion frees it.
    EXPECT_EQ(KavexGCHandleGetLiveCount(), m_LiveHandles + 1);

    m_Operation->InvokeCompletionEvent();
    // The handle was freed by the first completion, so the managed event isn't raised again, just
    // as the native callback isn't.
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(gManagedEvents, std::vector<KavexObject*>{wrapper});
    EXPECT_EQ(gJournal.completedTargets.size(), 1u);
    EXPECT_EQ(gJournal.cleanups, 1);
    EXPECT_FALSE(m_Operation->GetManagedWrapperHandle().HasTarget());
    EXPECT_EQ(KavexGCHandleGetLiveCount(), m_LiveHandles);
}

TEST_F(AsyncOperationTest, ReplacingTheWrapperFreesTheFirstHandle)
{
    KavexObject* first = NewManagedWrapper();
    KavexObject* second = NewManagedWrapper();
    SetManagedWrapper(*m_Operation, first);
    SetManagedWrapper(*m_Operation, second);
    // One handle above the start and not two: setting the second wrapper freed the handle of the
    // first.
    EXPECT_EQ(KavexGCHandleGetLiveCount(), m_LiveHandles + 1);
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(gManagedEvents, std::vector<KavexObject*>{second});
}

TEST_F(AsyncOperationTest, ReleasingTheLastReferenceFreesTheWrapperHandle)
{
    SetManagedWrapper(*m_Operation, NewManagedWrapper());
    m_Operation->Retain();
    EXPECT_EQ(m_Operation->GetRefCount(), 2);
    // Takes the count from 2 to 1, so the operation and its handle survive. The next Release drops
    // the last reference and frees the handle without raising the managed event.
    m_Operation->Release();
    EXPECT_EQ(KavexGCHandleGetLiveCount(), m_LiveHandles + 1);
    m_Operation->Release();
    // The operation is gone; clearing the pointer keeps TearDown from releasing it a second time.
    m_Operation = nullptr;
    EXPECT_EQ(KavexGCHandleGetLiveCount(), m_LiveHandles);
    EXPECT_TRUE(gManagedEvents.empty());
}

TEST_F(AsyncOperationTest, ReleasedWrapperIsNotCalled)
{
    SetManagedWrapper(*m_Operation, NewManagedWrapper());
    // Frees the handle ahead of completion, after which completing the operation must not reach
    // the script side.
    ReleaseManagedWrapper(*m_Operation);
    EXPECT_EQ(KavexGCHandleGetLiveCount(), m_LiveHandles);
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gManagedEvents.empty());
}
} // namespace
