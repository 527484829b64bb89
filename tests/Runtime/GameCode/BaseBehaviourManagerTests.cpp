/*
 * Runs update passes over probe behaviours that log their label, and compares the log with the
 * expected order of calls. A probe links its node into the manager when it is enabled and unlinks
 * it when disabled, and its hook can change the list in the middle of a pass. Together the tests
 * pin the rules of a pass: lower orders first, then order of registration, and a node registered
 * during a pass waits for the next one. They also cover deleting the manager before its
 * behaviours, and a pass that allocates nothing.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gPassProbeType;
std::vector<std::string> gCalls;

// A behaviour that registers with the update manager under its order.
class PassProbe : public Behaviour
{
public:
    // The node is a member that points back to its behaviour, so it lives exactly as long as the
    // behaviour does.
    PassProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    static const Type* GetClassType() { return &gPassProbeType; }
    const Type* GetType() const override { return &gPassProbeType; }
    void Update() override
    {
        // Logged before the hook runs, because the hook may destroy this probe.
        gCalls.push_back(m_Label);
        if (onUpdate)
            onUpdate();
    }
    // The order is read at this moment, so it has to be set before the probe is enabled.
    void AddToManager() override { GetBehaviourManager().Register(m_Node, executionOrder); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }

    std::string m_Label;
    int32_t executionOrder = 0;
    std::function<void()> onUpdate;

private:
    BehaviourListNode m_Node;
};

class BehaviourManagerTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gPassProbeType, Behaviour::GetClassType(), "PassProbe", "", 5610,
                                                         sizeof(PassProbe), false);
        // The factory lets the object system create probes by their registered type.
        desc.init.factory = &ProduceObjectOfClass<PassProbe>;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The log is global and would otherwise carry over from the test before.
        gCalls.clear();
    }

    PassProbe* Make(const char* label, int32_t order = 0)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        // The object is made active first, and label and order are set before the component is
        // added and awakened, as registration reads the order.
        go->SetSelfActive(true);
        PassProbe* probe = NewRegisteredObject<PassProbe>();
        probe->m_Label = label;
        probe->executionOrder = order;
        go->AddComponentInternal(probe);
        probe->AwakeFromLoad(kAwakeFromLoadDefault);
        return probe;
    }
    static std::vector<std::string> Pass()
    {
        gCalls.clear();
        GetBehaviourManager().Update();
        return gCalls;
    }
};

using Calls = std::vector<std::string>;

TEST_F(BehaviourManagerTest, PassesRunByExecutionOrderThenRegistration)
{
    Make("zero", 0);
    Make("early", -100);
    Make("zero2", 0);
    Make("late", 50);
    // Orders -100, 0, 0 and 50: the two zeros keep the order in which they were made. The second
    // pass gives the same, so running a pass does not disturb the list.
    EXPECT_EQ(Pass(), (Calls{"early", "zero", "zero2", "late"}));
    EXPECT_EQ(Pass(), (Calls{"early", "zero", "zero2", "late"}));
    // Four behaviours share three orders, so an order is counted once however many use it.
    EXPECT_EQ(GetBehaviourManager().GetExecutionOrderCount(), 3u);
}

TEST_F(BehaviourManagerTest, EmptyManagerCallsNothingAndAddsNoOrder)
{
    EXPECT_TRUE(Pass().empty());
    EXPECT_EQ(GetBehaviourManager().GetExecutionOrderCount(), 0u);
}

struct MutationCase
{
    const char* name;
    // Given A, B, C (order 0) and D (order 10, disabled), wires the mutation.
    std::function<void(PassProbe* a, PassProbe* b, PassProbe* c, PassProbe* d)> setup;
    Calls firstPass;
    Calls secondPass;
};

TEST_F(BehaviourManagerTest, MutationsDuringAPass)
{
    const MutationCase cases[] = {
        {"A disables B", [](PassProbe* a, PassProbe* b, PassProbe*, PassProbe*) { a->onUpdate = [b] { b->SetEnabled(false); }; },
         Calls{"A", "C"}, Calls{"A", "C"}},
        {"A disables and re-enables itself",
         [](PassProbe* a, PassProbe*, PassProbe*, PassProbe*) {
             // Enabling again puts A behind C among its equals. It has had its turn, so it is not
             // called twice in this pass, and the next one starts with B.
             a->onUpdate = [a] {
                 // The hook removes itself so that the second pass shows only the order it left
                 // behind.
                 a->onUpdate = nullptr;
                 a->SetEnabled(false);
                 a->SetEnabled(true);
             };
         },
         Calls{"A", "B", "C"}, Calls{"B", "C", "A"}},
        {"A re-enables B before its turn",
         [](PassProbe* a, PassProbe* b, PassProbe*, PassProbe*) {
             a->onUpdate = [a, b] {
                 a->onUpdate = nullptr;
                 // B gives up its place before its turn. Enabled again it counts as newly
                 // registered, so this pass leaves it out and the next one calls it after C.
                 b->SetEnabled(false);
                 b->SetEnabled(true);
             };
         },
         Calls{"A", "C"}, Calls{"A", "C", "B"}},
        {"a later order enabled during the pass waits",
         [](PassProbe* a, PassProbe*, PassProbe*, PassProbe* d) { a->onUpdate = [d] { d->SetEnabled(true); }; },
         Calls{"A", "B", "C"}, Calls{"A", "B", "C", "D"}},
        {"A destroyed in its own update",
         [](PassProbe* a, PassProbe*, PassProbe*, PassProbe*) {
             a->onUpdate = [a] {
                 GameObject* go = a->GetGameObjectPtr();
                 // The component is taken off its game object first, so the object does not go on
                 // listing a destroyed behaviour.
                 go->RemoveComponentAtIndex(go->GetComponentIndex(a));
                 DestroySingleObject(a);
             };
         },
         Calls{"A", "B", "C"}, Calls{"B", "C"}},
        {"C destroys itself last",
         [](PassProbe*, PassProbe*, PassProbe* c, PassProbe*) {
             c->onUpdate = [c] {
                 // C is the last node of its order, so the pass has to find its end although the
                 // node it just called is gone.
                 GameObject* go = c->GetGameObjectPtr();
                 go->RemoveComponentAtIndex(go->GetComponentIndex(c));
                 DestroySingleObject(c);
             };
         },
         Calls{"A", "B", "C"}, Calls{"A", "B"}},
        {"A destroys C before its turn",
         [](PassProbe* a, PassProbe*, PassProbe* c, PassProbe*) {
             a->onUpdate = [a, c] {
                 a->onUpdate = nullptr;
                 GameObject* go = c->GetGameObjectPtr();
                 // C is the probe destroyed here while its turn is still to come, so the pass must
                 // not hold on to a node it has yet to visit.
                 go->RemoveComponentAtIndex(go->GetComponentIndex(c));
                 DestroySingleObject(c);
             };
         },
         Calls{"A", "B"}, Calls{"A", "B"}},
        {"A re-registered before the first pass goes last",
         [](PassProbe* a, PassProbe*, PassProbe*, PassProbe*) {
             // No pass is running yet, so A merely moves to the end and is called in the first
             // pass like the others.
             a->SetEnabled(false);
             a->SetEnabled(true);
         },
         Calls{"B", "C", "A"}, Calls{"B", "C", "A"}},
        {"a pass run from A's update calls only those that had their turn",
         [](PassProbe* a, PassProbe*, PassProbe*, PassProbe*) {
             a->onUpdate = [a] {
                 // Cleared before the inner pass, which calls A again and would otherwise start
                 // yet another pass from it.
                 a->onUpdate = nullptr;
                 // At this point only A is back in the list; B and C are still waiting in the
                 // outer pass. The inner pass therefore logs one more A, and the outer one goes on
                 // with B and C.
                 GetBehaviourManager().Update();
             };
         },
         Calls{"A", "A", "B", "C"}, Calls{"A", "B", "C"}},
    };
    for (const MutationCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A fresh object model and managers for every case.
        TearDown();
        // The fixture's own tear-down at the end of the test then matches the set-up of the last
        // case.
        SetUp();
        PassProbe* a = Make("A");
        PassProbe* b = Make("B");
        PassProbe* c = Make("C");
        PassProbe* d = Make("D", 10);
        // D starts out of the list, so its label appears only in the case that enables it.
        d->SetEnabled(false);
        test.setup(a, b, c, d);
        EXPECT_EQ(Pass(), test.firstPass);
        // The second pass checks the list the mutation left behind, which the first pass alone
        // would not show.
        EXPECT_EQ(Pass(), test.secondPass);
    }
}

TEST_F(BehaviourManagerTest, ManagerDeletedBeforeItsBehavioursLeavesNoDanglingNode)
{
    Make("A");
    // A is still linked at this point, so deleting the manager has to detach its node.
    CleanupBehaviourManagers();
    EXPECT_EQ(GetBehaviourManagerPtr(), nullptr);
    // Tear-down destroys A, whose node must not touch the freed heads.
    InitializeBehaviourManagers();
}
} // namespace

namespace
{
TEST_F(BehaviourManagerTest, APassAllocatesNothingOnceItsOrdersExist)
{
    PassProbe* a = Make("A", -5);
    Make("B", 0);
    Make("C", 0);
    // Room for the log is taken in advance, so that adding labels does not allocate inside the
    // measured pass.
    gCalls.reserve(16);
    GetBehaviourManager().Update(); // warms the temporary-memory pool
    a->SetEnabled(false);
    // Order -5 is already known to the manager, so linking A again needs no new entry, and as the
    // only one of that order it still runs first.
    a->SetEnabled(true); // re-registration under a known order
    // Drops the calls of the warm-up pass but keeps the reserved room.
    gCalls.clear();
    const uint64_t before = GetMemoryManager()->GetTotalAllocatedMemory();
    GetBehaviourManager().Update();
    EXPECT_EQ(GetMemoryManager()->GetTotalAllocatedMemory(), before);
    EXPECT_EQ(gCalls, (Calls{"A", "B", "C"}));
}
} // namespace
