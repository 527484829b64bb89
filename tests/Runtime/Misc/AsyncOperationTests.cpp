#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/AsyncOperationScripting.h"
#include "tests/Support/ObjectModelTestSupport.h"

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

// What the callbacks and the fake scripting runtime saw, in order.
struct Journal
{
    std::vector<int32_t> completedTargets;
    int cleanups = 0;
    std::vector<ScriptingObjectPtr> managedEvents;
    std::vector<int64_t> freedHandles;
    int64_t nextHandle = 100;
};
Journal gJournal;

void OnComplete(Object* target, void* userData)
{
    static_cast<Journal*>(userData)->completedTargets.push_back(target->GetInstanceID());
}
void OnCleanup(void* userData)
{
    ++static_cast<Journal*>(userData)->cleanups;
}

int64_t FakeNewHandle(ScriptingObjectPtr)
{
    return gJournal.nextHandle++;
}
void FakeFreeHandle(int64_t handle)
{
    gJournal.freedHandles.push_back(handle);
}
void FakeInvoke(ScriptingObjectPtr wrapper)
{
    gJournal.managedEvents.push_back(wrapper);
}
const AsyncOperationScripting kFakeScripting{&FakeNewHandle, nullptr, &FakeFreeHandle, &FakeInvoke};

ScriptingObjectPtr FakeWrapper()
{
    static int storage;
    return reinterpret_cast<ScriptingObjectPtr>(&storage);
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
        ObjectModelTest::SetUp();
        gJournal = Journal();
        m_Operation = NewThreadShared<TestOperation>(kMemDefault, __FILE__, __LINE__);
    }
    void TearDown() override
    {
        if (m_Operation)
            m_Operation->Release();
        ResetAsyncOperationScripting();
        ObjectModelTest::TearDown();
    }

    TestOperation* m_Operation = nullptr;
};

TEST_F(AsyncOperationTest, CompletionRunsCallbackThenCleanupOnce)
{
    Waiter* waiter = NewRegisteredObject<Waiter>();
    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    m_Operation->InvokeCompletionEvent();
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(gJournal.completedTargets, std::vector<int32_t>{waiter->GetInstanceID()});
    EXPECT_EQ(gJournal.cleanups, 1);
    EXPECT_FALSE(m_Operation->HasCompletionCallback());
}

TEST_F(AsyncOperationTest, DestroyedTargetRunsOnlyTheCleanup)
{
    Waiter* waiter = NewRegisteredObject<Waiter>();
    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    DestroySingleObject(waiter);
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gJournal.completedTargets.empty());
    EXPECT_EQ(gJournal.cleanups, 1);
}

TEST_F(AsyncOperationTest, ReplacedTargetReceivesTheCompletion)
{
    Waiter* first = NewRegisteredObject<Waiter>();
    Waiter* second = NewRegisteredObject<Waiter>();
    SetCompletionCallback(*m_Operation, &OnComplete, first, &gJournal, nullptr);
    SetCompletionTarget(*m_Operation, second);
    EXPECT_EQ(m_Operation->GetCompletionTargetID(), second->GetInstanceID());
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(gJournal.completedTargets, std::vector<int32_t>{second->GetInstanceID()});
}

TEST_F(AsyncOperationTest, AbandoningRunsTheCleanupAndAfterCompletionDoesNothing)
{
    Waiter* waiter = NewRegisteredObject<Waiter>();
    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    AbandonCompletionCallback(*m_Operation);
    EXPECT_EQ(gJournal.cleanups, 1);
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gJournal.completedTargets.empty());

    SetCompletionCallback(*m_Operation, &OnComplete, waiter, &gJournal, &OnCleanup);
    m_Operation->InvokeCompletionEvent();
    AbandonCompletionCallback(*m_Operation);
    EXPECT_EQ(gJournal.completedTargets.size(), 1u);
    EXPECT_EQ(gJournal.cleanups, 2);
}

TEST_F(AsyncOperationTest, WithoutAWrapperNoScriptIsCalled)
{
    SetAsyncOperationScripting(&kFakeScripting);
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gJournal.managedEvents.empty());
}

TEST_F(AsyncOperationTest, WithoutAScriptingRuntimeNoWrapperIsHeld)
{
    SetManagedWrapper(*m_Operation, FakeWrapper());
    EXPECT_FALSE(m_Operation->GetManagedWrapperHandle().HasTarget());
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gJournal.managedEvents.empty());
}

TEST_F(AsyncOperationTest, ManagedEventIsRaisedOnceAndTheHandleFreed)
{
    SetAsyncOperationScripting(&kFakeScripting);
    SetManagedWrapper(*m_Operation, FakeWrapper());
    ASSERT_TRUE(m_Operation->GetManagedWrapperHandle().HasTarget());
    m_Operation->InvokeCompletionEvent();
    m_Operation->InvokeCompletionEvent();
    EXPECT_EQ(gJournal.managedEvents, std::vector<ScriptingObjectPtr>{FakeWrapper()});
    EXPECT_EQ(gJournal.freedHandles, std::vector<int64_t>{100});
    EXPECT_FALSE(m_Operation->GetManagedWrapperHandle().HasTarget());
}

TEST_F(AsyncOperationTest, ReleasingTheLastReferenceFreesTheWrapperHandle)
{
    SetAsyncOperationScripting(&kFakeScripting);
    SetManagedWrapper(*m_Operation, FakeWrapper());
    m_Operation->Retain();
    EXPECT_EQ(m_Operation->GetRefCount(), 2);
    m_Operation->Release();
    EXPECT_TRUE(gJournal.freedHandles.empty());
    m_Operation->Release();
    m_Operation = nullptr;
    EXPECT_EQ(gJournal.freedHandles, std::vector<int64_t>{100});
    EXPECT_TRUE(gJournal.managedEvents.empty());
}

TEST_F(AsyncOperationTest, ReleasedWrapperIsNotCalled)
{
    SetAsyncOperationScripting(&kFakeScripting);
    SetManagedWrapper(*m_Operation, FakeWrapper());
    ReleaseManagedWrapper(*m_Operation);
    m_Operation->InvokeCompletionEvent();
    EXPECT_TRUE(gJournal.managedEvents.empty());
    EXPECT_EQ(gJournal.freedHandles, std::vector<int64_t>{100});
}
} // namespace
