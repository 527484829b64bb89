// Dependent lists: the two-way invariants after moves, links and clears (also
// over a random sequence), and NotifyAll's walk while handlers remove members.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/DependentList.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace DependentListTests
{
Type gDependentProbeType;
std::vector<Object*> gNotifiedOwners;
std::function<void()> gOnNotified;

class DependentProbe : public Component
{
public:
    DependentProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gDependentProbeType; }
    const Type* GetType() const override { return &gDependentProbeType; }
};

void RecordDependentNotice(Object* receiver, int32_t, MessageData&)
{
    gNotifiedOwners.push_back(receiver);
    if (gOnNotified)
        gOnNotified();
}

void RegisterDependentProbeHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gDependentProbeType, kOnDidModifyMotion, &RecordDependentNotice, nullptr);
}

// Every entry's counterpart points back at it.
void ExpectDependentListConsistent(const DependentList& list)
{
    for (uint64_t i = 0; i < list.GetSize(); ++i)
    {
        const DependentList::Entry& entry = list.GetEntry(i);
        if (entry.backIndex == DependentList::kNodeEntry)
        {
            const auto* node = static_cast<const DependentListNode*>(entry.target);
            ASSERT_EQ(node->GetList(), &list) << i;
            ASSERT_EQ(node->GetIndex(), static_cast<int32_t>(i));
        }
        else
        {
            const auto* other = static_cast<const DependentList*>(entry.target);
            ASSERT_LT(static_cast<uint64_t>(entry.backIndex), other->GetSize()) << i;
            const DependentList::Entry& back = other->GetEntry(static_cast<uint64_t>(entry.backIndex));
            ASSERT_EQ(back.target, &list) << i;
            ASSERT_EQ(back.backIndex, static_cast<int32_t>(i));
        }
    }
}

class DependentListTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gDependentProbeType, Component::GetClassType(), "DependentProbe", "", 5792,
                                                         sizeof(DependentProbe), false);
        desc.init.factory = &ProduceObjectOfClass<DependentProbe>;
        desc.initializeClass = &RegisterDependentProbeHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gNotifiedOwners.clear();
        gOnNotified = nullptr;
    }
    void TearDown() override
    {
        gOnNotified = nullptr;
        ObjectModelTest::TearDown();
    }
    Object* MakeOwner() { return NewRegisteredObject<DependentProbe>(); }
};

TEST_F(DependentListTest, MovingANodeFillsTheHoleWithTheLastMember)
{
    DependentList a(MakeOwner(), kMemDynamicArray);
    DependentList b(MakeOwner(), kMemDynamicArray);
    DependentListNode first(MakeOwner()), second(MakeOwner()), third(MakeOwner());
    a.AddNode(first);
    a.AddNode(second);
    a.AddNode(third);
    b.AddNode(first);
    EXPECT_EQ(a.GetSize(), 2u);
    EXPECT_EQ(a.GetEntry(0).target, &third);
    EXPECT_EQ(third.GetIndex(), 0);
    EXPECT_EQ(first.GetList(), &b);
    EXPECT_EQ(first.GetIndex(), 0);

    second.Clear(); // the last entry: nothing moves
    EXPECT_EQ(a.GetSize(), 1u);
    EXPECT_EQ(third.GetIndex(), 0);
    EXPECT_FALSE(second.IsInList());
    second.Clear(); // in no list: unchanged
    EXPECT_EQ(second.GetIndex(), -1);
    ExpectDependentListConsistent(a);
    ExpectDependentListConsistent(b);
}

TEST_F(DependentListTest, ClearingALinkedListKeepsTheOtherListsConsistent)
{
    DependentList a(MakeOwner(), kMemDynamicArray), b(MakeOwner(), kMemDynamicArray), c(MakeOwner(), kMemDynamicArray);
    DependentListNode node(MakeOwner());
    DependentList::LinkLists(b, c);
    DependentList::LinkLists(a, b);
    b.AddNode(node);
    DependentList::LinkLists(a, c);
    DependentList::LinkLists(c, a); // a second, independent pair
    DependentList::LinkLists(b, c);
    a.AddNode(node);
    a.Clear();
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_FALSE(node.IsInList());
    EXPECT_EQ(b.GetSize(), 2u);
    EXPECT_EQ(c.GetSize(), 2u);
    ExpectDependentListConsistent(b);
    ExpectDependentListConsistent(c);
}

TEST_F(DependentListTest, RandomOperationsKeepEveryInvariant)
{
    std::mt19937 random(47);
    std::vector<std::unique_ptr<DependentList>> lists;
    std::vector<std::unique_ptr<DependentListNode>> nodes;
    for (int i = 0; i < 6; ++i)
        lists.push_back(std::make_unique<DependentList>(MakeOwner(), kMemDynamicArray));
    for (int i = 0; i < 12; ++i)
        nodes.push_back(std::make_unique<DependentListNode>(MakeOwner()));
    for (int step = 0; step < 4000; ++step)
    {
        DependentList& list = *lists[random() % lists.size()];
        switch (random() % 10)
        {
        case 0: case 1: case 2: list.AddNode(*nodes[random() % nodes.size()]); break;
        case 3: case 4:
        {
            DependentList& other = *lists[random() % lists.size()];
            if (&other != &list)
                DependentList::LinkLists(list, other);
            break;
        }
        case 5: case 6:
            if (list.GetSize() > 0)
            {
                // Removing an entry directly: undo its counterpart the way the owners do.
                const uint64_t at = random() % list.GetSize();
                const DependentList::Entry entry = list.GetEntry(at);
                if (entry.backIndex == DependentList::kNodeEntry)
                    static_cast<DependentListNode*>(entry.target)->Clear();
                else
                {
                    static_cast<DependentList*>(entry.target)->RemoveAt(static_cast<uint64_t>(entry.backIndex));
                    list.RemoveAt(at);
                }
            }
            break;
        case 7: case 8: nodes[random() % nodes.size()]->Clear(); break;
        default: if (random() % 4 == 0) list.Clear(); break;
        }
        for (const auto& each : lists)
            ExpectDependentListConsistent(*each);
        for (const auto& node : nodes)
        {
            if (node->IsInList())
                ASSERT_EQ(node->GetList()->GetEntry(static_cast<uint64_t>(node->GetIndex())).target, node.get());
            else
                ASSERT_EQ(node->GetIndex(), -1);
        }
        if (HasFatalFailure())
            FAIL() << "at step " << step;
    }
    for (const auto& each : lists)
        each->Clear();
}

TEST_F(DependentListTest, NotifyAllTellsLastToFirstAndSkipsMembersRemovedOnTheWay)
{
    DependentList list(MakeOwner(), kMemDynamicArray);
    std::vector<std::unique_ptr<DependentListNode>> nodes;
    for (int i = 0; i < 5; ++i)
    {
        nodes.push_back(std::make_unique<DependentListNode>(MakeOwner()));
        list.AddNode(*nodes.back());
    }
    list.NotifyAll(kOnDidModifyMotion);
    ASSERT_EQ(gNotifiedOwners.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(gNotifiedOwners[static_cast<size_t>(i)], nodes[static_cast<size_t>(4 - i)]->GetOwner());

    // The first handler removes three members, including the ones just below it.
    gNotifiedOwners.clear();
    gOnNotified = [&] {
        if (gNotifiedOwners.size() == 1)
        {
            nodes[4]->Clear();
            nodes[3]->Clear();
            nodes[1]->Clear();
        }
    };
    list.NotifyAll(kOnDidModifyMotion);
    EXPECT_EQ(list.GetSize(), 2u);
    const std::vector<Object*> expected = {nodes[4]->GetOwner(), nodes[2]->GetOwner(), nodes[0]->GetOwner()};
    EXPECT_EQ(gNotifiedOwners, expected) << "the moved member is told once, positions past the end never read";

    // A handler that empties the list ends the walk.
    gNotifiedOwners.clear();
    gOnNotified = [&] { list.Clear(); };
    list.NotifyAll(kOnDidModifyMotion);
    EXPECT_EQ(gNotifiedOwners.size(), 1u);
    EXPECT_FALSE(nodes[0]->IsInList());
}
} // namespace DependentListTests
