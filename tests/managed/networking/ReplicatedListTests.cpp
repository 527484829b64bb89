// Replicated lists: the change messages a server sends, what a client
// applies, and the whole-list encoding.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ReplicatedList.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace NetworkingTests;
using Net::ListOperation;

namespace
{
// The callback appends (operation, index) pairs here. The vector outlives each test, so SetUp must
// empty it or calls from an earlier test would be counted again.
std::vector<std::pair<int32_t, int32_t>> gChanges;

struct ListCallbacks : KavexObject
{
    static void Changed(int32_t operation, int32_t index) { gChanges.emplace_back(operation, index); }
};
} // namespace

// Registration lets Callback() find Changed by its name and its two parameters, so a rename or a
// new parameter has to be repeated there.
KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "ListCallbacks", ListCallbacks, KavexObject)
    KX_STATIC(Changed)
KX_END()

namespace
{
class ReplicatedListTest : public ReplicationServerTest
{
protected:
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        gChanges.clear();
        // Order matters: the server listens and ready connection 1 is stored before the spawn, so
        // that connection observes the object. The next id is also set before the spawn, which
        // gives the object id 3. The spawn's own traffic is then dropped so that tests count from
        // zero.
        ListenWithoutHost();
        StoredConnection(1, true);
        Net::NetworkIdentity::SetNextObjectIdForTests(3);
        m_Identity = NewNetworked("board", {"StateBehaviour"});
        Net::ReplicationServer::SpawnObject(GameObjectOf(m_Identity));
        RecordingTransport::sent.clear();
    }
    template <class L>
    L* Bound(L* list)
    {
        // The 7 comes back as the byte after the object id in a change message, so the bytes
        // expected by the Add test depend on it.
        list->BindToBehaviour(BehaviourAt(m_Identity, 0), 7);
        return list;
    }
    static Net::ListChangedCallback* Callback()
    {
        KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<ListCallbacks>, "Changed", 2);
        // The target is null because Changed is static.
        return static_cast<Net::ListChangedCallback*>(CorlibDelegateCreate(gKavexClassSlot<Net::ListChangedCallback>, nullptr, method));
    }
    // A received change: operation, index, then the item the function writes.
    static Net::MessageReader* Change(ListOperation operation, uint32_t index, const std::function<void(Net::MessageWriter*)>& item)
    {
        // The bytes start at the operation. The object id and the 7 that precede it in a sent
        // message are left out, so HandleChangeMessage gets a reader that is already past them.
        Net::MessageWriter* writer = Net::MessageWriter::New();
        writer->WriteU8(uint8_t(operation));
        writer->WriteVarUInt32(index);
        item(writer);
        return Net::MessageReader::New(writer->CopyBytes());
    }
    static std::vector<int32_t> Items(Net::ReplicatedIntList* list)
    {
        std::vector<int32_t> items;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            items.push_back(list->get_Item(i));
        return items;
    }

    Net::NetworkIdentity* m_Identity = nullptr;
};

TEST_F(ReplicatedListTest, AnAddOnTheServerSendsOneChangeMessage)
{
    ASSERT_EQ(m_Identity->m_ObjectId.Value(), 3u);
    Net::ReplicatedIntList* list = Bound(Net::ReplicatedIntList::New());
    list->Add(5);
    ASSERT_EQ(SentCount(), 1u);
    // Low byte first, 5 is the body size and 9 the message type. The five body bytes are object id
    // 3, the bound 7, operation 0 for Add, index 0 and the item 5.
    EXPECT_EQ(RecordingTransport::sent[0].bytes, (std::vector<uint8_t>{5, 0, 9, 0, 0x03, 0x07, 0x00, 0x00, 0x05}));
}

TEST_F(ReplicatedListTest, AbsentRemovalsAndUnchangedValuesSendNothing)
{
    Net::ReplicatedIntList* list = Bound(Net::ReplicatedIntList::New());
    list->AddWithoutNotify(4);
    EXPECT_FALSE(list->Remove(9));
    list->set_Item(0, 4);
    Net::ReplicatedStringList* names = Bound(Net::ReplicatedStringList::New());
    names->AddWithoutNotify(nullptr);
    // Setting null over null counts as no change, and so does setting an equal text made by a
    // second call.
    names->set_Item(0, nullptr);
    names->AddWithoutNotify(CorlibStringFromUTF8("a"));
    names->set_Item(1, CorlibStringFromUTF8("a"));
    EXPECT_EQ(SentCount(), 0u);
    // A real change and a successful removal send one message each, which shows that the list was
    // able to send during the silent steps above.
    list->set_Item(0, 6);
    EXPECT_TRUE(list->Remove(6));
    EXPECT_EQ(SentTypes(), (std::vector<int16_t>{9, 9}));
}

TEST_F(ReplicatedListTest, OnAHostAnAddCallsBackOnceAndReachesTheRemoteObserver)
{
    // Listening as a server and marked as on a client, the object behaves as on a host. The single
    // callback shows that the change isn't reported a second time for the client side.
    m_Identity->m_OnClient = true;
    Net::ReplicatedIntList* list = Bound(Net::ReplicatedIntList::New());
    list->set_Callback(Callback());
    list->Add(5);
    EXPECT_EQ(gChanges, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    EXPECT_EQ(SentTypes(), (std::vector<int16_t>{9}));
}

TEST_F(ReplicatedListTest, ReceivedChangesApplyInOrderAndDirtyActsAsSet)
{
    Net::ReplicatedIntList* list = Net::ReplicatedIntList::New();
    list->set_Callback(Callback());
    const auto item = [](int32_t value) { return [value](Net::MessageWriter* w) { w->WriteVarUInt32(uint32_t(value)); }; };
    list->HandleChangeMessage(Change(ListOperation::Add, 0, item(1)));
    list->HandleChangeMessage(Change(ListOperation::Add, 1, item(2)));
    // From {1, 2}, inserting 9 at index 0 gives {9, 1, 2}, and Dirty at index 2 then overwrites
    // the 2 with 7.
    list->HandleChangeMessage(Change(ListOperation::Insert, 0, item(9)));
    list->HandleChangeMessage(Change(ListOperation::Dirty, 2, item(7)));
    EXPECT_EQ(Items(list), (std::vector<int32_t>{9, 1, 7}));
    // Remove goes by the item and not by the index: index 0 holds 9, yet the 1 is what disappears.
    list->HandleChangeMessage(Change(ListOperation::Remove, 0, item(1)));
    // An operation outside the known ones leaves the items alone but still reaches the callback,
    // which is why seven messages give seven recorded changes below.
    list->HandleChangeMessage(Change(ListOperation(9), 0, item(0)));
    EXPECT_EQ(Items(list), (std::vector<int32_t>{9, 7}));
    list->HandleChangeMessage(Change(ListOperation::Clear, 0, item(0)));
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_EQ(gChanges.size(), 7u);
    EXPECT_EQ(SentCount(), 0u);
}

TEST_F(ReplicatedListTest, ABadIndexRaisesLocallyButAReceivedOneIsDroppedWithAWarning)
{
    Net::ReplicatedIntList* list = Bound(Net::ReplicatedIntList::New());
    list->AddWithoutNotify(1);
    list->AddWithoutNotify(2);
    EXPECT_EQ(RunManaged([&] { list->RemoveAt(5); }).exception, "ArgumentOutOfRangeException");
    EXPECT_EQ(SentCount(), 0u);
    list->set_Callback(Callback());
    ScopedLogCapture capture;
    // With two items, index 5 is out of range for all three operations. Each one logs once, raises
    // nothing, changes no item and skips the callback.
    for (ListOperation operation : {ListOperation::RemoveAt, ListOperation::Set, ListOperation::Insert})
        EXPECT_EQ(RunManaged([&] { list->HandleChangeMessage(Change(operation, 5, [](Net::MessageWriter* w) { w->WriteU8(0); })); }).exception, "");
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(capture.Count(), 3u);
    EXPECT_TRUE(gChanges.empty());
}

TEST_F(ReplicatedListTest, WholeListsWriteTheirCountAndReadBackInto)
{
    Net::MessageWriter* empty = Net::MessageWriter::New();
    Net::ReplicatedFloatList::WriteList(empty, Net::ReplicatedFloatList::New());
    // Only the bytes up to the position are compared, since the backing array may be longer than
    // what was written. An empty list is just a two-byte count of zero.
    EXPECT_EQ(std::vector<uint8_t>(empty->get_BackingArray()->Data(), empty->get_BackingArray()->Data() + empty->get_Position()),
              (std::vector<uint8_t>{0, 0}));
    Net::ReplicatedStringList* names = Net::ReplicatedStringList::New();
    names->AddWithoutNotify(CorlibStringFromUTF8("ab"));
    names->AddWithoutNotify(nullptr);
    Net::MessageWriter* writer = Net::MessageWriter::New();
    Net::ReplicatedStringList::WriteList(writer, names);
    Net::ReplicatedStringList* copy = Net::ReplicatedStringList::New();
    // Reading replaces what the target list held: "old" must be gone, so the count is 2 and not 3.
    copy->AddWithoutNotify(CorlibStringFromUTF8("old"));
    Net::ReplicatedStringList::ReadReference(Net::MessageReader::New(writer->CopyBytes()), copy);
    ASSERT_EQ(copy->get_Count(), 2);
    EXPECT_EQ(CorlibStringToUTF8(copy->get_Item(0)), "ab");
    // A null entry still takes a place in the count and converts to empty text after the round
    // trip.
    EXPECT_EQ(CorlibStringToUTF8(copy->get_Item(1)), "");
}
} // namespace
