/*
 * Exercises a game object's component list, message mask, tag, layer, serialized layout and repair
 * of broken data. A probe component notes its awake calls, mask changes and messages, with one
 * callback recording the messages it is registered for. Several tests build or patch serialized
 * bytes by hand and read them into an object, because that produces states the normal add and
 * remove calls do not. They then run the awake or consistency step and compare the object and the
 * captured log messages with what is expected.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gProbeType;

// A component that records what the game object tells it.
class Probe : public Component
{
public:
    Probe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gProbeType; }
    const Type* GetType() const override { return &gProbeType; }
    void AwakeFromLoad(int32_t mode) override { awakeModes.push_back(mode); }
    void SupportedMessagesDidChange(uint32_t mask) override { lastMask = mask; }
    void WillDestroyComponent() override { ++willDestroyCalls; }

    // Modes in call order: 0 when the probe is added to an inactive object, 8 when the object is
    // active.
    std::vector<int32_t> awakeModes;
    std::vector<std::string> received;
    // Starts with all bits set, so a mask reported by the game object, even zero, differs from the
    // initial value.
    uint32_t lastMask = 0xFFFFFFFFu;
    int willDestroyCalls = 0;
    // Makes Record destroy the probe's own game object while OnBecameVisible is still being
    // delivered.
    bool destroyOnVisible = false;
};

// Serves all four registrations of the probe. It gets the ID alone and IDs are assigned when the
// identifiers are initialised, so it finds the name by searching the identifier list.
void Record(Object* receiver, int32_t messageID, MessageData&)
{
    Probe* probe = static_cast<Probe*>(receiver);
    for (const MessageIdentifier* message : GetMessageIdentifierList())
    {
        if (message->GetMessageID() == messageID)
            probe->received.push_back(message->GetName());
    }
    // This stays last because the game object is gone when the call returns. The probe itself
    // survives, detached, and its record can still be read.
    if (probe->destroyOnVisible && messageID == kOnBecameVisible.GetMessageID())
        DestroySingleObject(probe->GetGameObjectPtr());
}

void RegisterProbeHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gProbeType, kOnLayersChanged, &Record, nullptr);
    // The parameter type has to equal the one the message declares; on a mismatch the message is
    // left unsupported for the class. Null stands for no parameter.
    handler.RegisterMessageCallback(&gProbeType, kOnDidRemoveComponent, &Record, Component::GetClassType());
    handler.RegisterMessageCallback(&gProbeType, kOnBecameVisible, &Record, nullptr);
    // Of the four messages this is the one numbered among the mask messages, so it alone shows up
    // in GetSupportedMessages.
    handler.RegisterMessageCallback(&gProbeType, kOnCollisionEnter, &Record, GetMessageParameterType(kMessageParameterCollision));
}

class GameObjectTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gProbeType, Component::GetClassType(), "Probe", "", 5300, sizeof(Probe), false);
        desc.init.factory = &ProduceObjectOfClass<Probe>;
        desc.initializeClass = &RegisterProbeHandlers;
        RegisterRuntimeType(desc);
    }

    GameObject* NewGameObject(const char* name) const
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        return go;
    }

    // Sets the own active flag the way loading does.
    static void LoadActiveFlag(GameObject& go, uint8_t active, uint16_t tag = 0)
    {
        // The object is written out, its tail is patched and the result is read back. The last
        // three bytes are the tag, low byte first, and the active flag, so tag 5 with flag 1 ends
        // in 05 00 01.
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(kDuplicatingObject, bytes);
        go.VirtualTransfer(writer);
        // The patch positions count from the end, so the buffer has to be complete before its size
        // is used.
        writer.CompleteWriting();
        bytes[bytes.size() - 3] = static_cast<uint8_t>(tag & 0xFF);
        bytes[bytes.size() - 2] = static_cast<uint8_t>(tag >> 8);
        bytes[bytes.size() - 1] = active;
        // Reader and writer need the same option, because options can change which fields are
        // present; a component, for one, leaves out its game object reference under this one.
        BinaryReadTransfer reader(kDuplicatingObject, bytes.data(), bytes.size());
        go.VirtualTransfer(reader);
        // Runs after the read so that it works on the patched tag and flag.
        go.AwakeFromLoad(kAwakeFromLoadReload);
    }

    // The list is circular and its head is a sentinel that is not counted. An empty list has
    // head.next pointing back at head, which gives 0.
    static uint64_t ListLength(const GameObjectListNode& head)
    {
        uint64_t count = 0;
        for (const GameObjectListNode* node = head.next; node != &head; node = node->next)
            ++count;
        return count;
    }
};

TEST_F(GameObjectTest, AddFormsAwakeByActivityAndSetMask)
{
    GameObject* inactive = NewGameObject("Inactive");
    Probe* first = NewRegisteredObject<Probe>();
    // Set before the component is added, because adding is what passes the owner's hide flags on
    // to it.
    inactive->SetHideFlags(1);
    inactive->AddComponentInternal(first);
    EXPECT_EQ(first->GetGameObjectPtr(), inactive);
    EXPECT_EQ(first->GetHideFlags(), 1u);
    EXPECT_EQ(first->awakeModes, (std::vector<int32_t>{0}));
    // The probe handles OnCollisionEnter, mask message 2.
    EXPECT_EQ(inactive->GetSupportedMessages(), 1u << 2);
    // OnCollisionEnter has ID 2, so its bit is 1 << 2, which is 4. The component is told the same
    // mask that the game object now holds.
    EXPECT_EQ(first->lastMask, 1u << 2);

    GameObject* active = NewGameObject("Active");
    LoadActiveFlag(*active, 1);
    ASSERT_TRUE(active->IsActive());
    Probe* second = NewRegisteredObject<Probe>();
    Probe* front = NewRegisteredObject<Probe>();
    Probe* quiet = NewRegisteredObject<Probe>();
    active->AddComponentInternal(second);
    // Inserting at the front moves the earlier probe to index 1, so the next one appended lands at
    // index 2.
    active->AddComponentAtFront(front);
    // Links the component to its owner but makes no awake call.
    active->AddComponentNoNotify(quiet);
    EXPECT_EQ(second->awakeModes, (std::vector<int32_t>{8}));
    EXPECT_EQ(&active->GetComponentAtIndex(0), front);
    EXPECT_TRUE(quiet->awakeModes.empty());
    EXPECT_EQ(quiet->GetGameObjectPtr(), active);
    // A query by type accepts derived classes and returns the first match, here the one at the
    // front. The exact query below finds nothing, since the three components are probes and not
    // plain components.
    EXPECT_EQ(active->QueryComponentByType(Component::GetClassType()), front);
    EXPECT_EQ(active->QueryComponentByExactType(Component::GetClassType()), nullptr);
    EXPECT_EQ(active->GetComponentIndex(quiet), 2);
}

TEST_F(GameObjectTest, RemovalNotifiesTheRestAndMaskStaysZeroOnceBeingDestroyed)
{
    GameObject* go = NewGameObject("Holder");
    Probe* kept = NewRegisteredObject<Probe>();
    Component* plain = NewRegisteredObject<Component>();
    go->AddComponentInternal(kept);
    go->AddComponentInternal(plain);
    // Index 1 is the plain component. It is detached but not destroyed, and the probe that stays
    // behind receives the removal message.
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(plain->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(kept->received, (std::vector<std::string>{"OnDidRemoveComponent"}));

    Probe* other = NewRegisteredObject<Probe>();
    go->AddComponentInternal(other);
    // The first probe leaves, and the second still supplies the collision bit by itself.
    go->RemoveComponentAtIndex(0);
    EXPECT_EQ(go->GetSupportedMessages(), 1u << 2);
    go->WillDestroyGameObject();
    EXPECT_EQ(other->willDestroyCalls, 1);
    // Once destruction has begun the mask is computed as zero, even though a probe with a
    // collision handler is still attached. Adding another probe does not bring the bit back.
    go->UpdateSupportedMessages();
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
    go->AddComponentInternal(NewRegisteredObject<Probe>());
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
}

TEST_F(GameObjectTest, ObjectsDestroyedOneByOneLeaveNoPointerToTheFreedOneInEitherOrder)
{
    // The game object first: its component is left detached (ASan catches a read of the freed object).
    GameObject* first = NewGameObject("GoesFirst");
    Probe* orphan = NewRegisteredObject<Probe>();
    first->AddComponentInternal(orphan);
    DestroySingleObject(first);
    EXPECT_EQ(orphan->GetGameObjectPtr(), nullptr);
    // Without an owner the name falls back to the class name, which needs no access to the freed
    // object.
    EXPECT_STREQ(orphan->GetName(), "Probe");
    DestroySingleObject(orphan);

    // A component first: it leaves its game object's list without a removal message.
    GameObject* holder = NewGameObject("Holder");
    Probe* kept = NewRegisteredObject<Probe>();
    Probe* gone = NewRegisteredObject<Probe>();
    holder->AddComponentInternal(kept);
    holder->AddComponentInternal(gone);
    DestroySingleObject(gone);
    ASSERT_EQ(holder->GetComponentCount(), 1);
    EXPECT_EQ(&holder->GetComponentAtIndex(0), kept);
    EXPECT_TRUE(kept->received.empty());
    DestroySingleObject(holder);
    EXPECT_EQ(kept->GetGameObjectPtr(), nullptr);
}

TEST_F(GameObjectTest, ActiveObjectsSitInTheTaggedOrUntaggedList)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    GameObject* untagged = NewGameObject("U");
    GameObject* tagged = NewGameObject("T");
    GameObject* inactive = NewGameObject("I");
    // A tag of 0 puts an active object into the untagged list and a nonzero tag, here 5, into the
    // tagged one. The inactive object is in neither, whatever its tag.
    LoadActiveFlag(*untagged, 1);
    LoadActiveFlag(*tagged, 1, 5);
    LoadActiveFlag(*inactive, 0, 5);
    EXPECT_EQ(ListLength(lists->untagged), 1u);
    EXPECT_EQ(ListLength(lists->tagged), 1u);
    EXPECT_EQ(lists->tagged.next->owner, tagged);
    EXPECT_FALSE(inactive->IsInActiveList());
    // A persistent object is never active.
    inactive->SetIsPersistent(true);
    LoadActiveFlag(*inactive, 1);
    EXPECT_FALSE(inactive->IsActive());
    // Destruction has to unlink the object's node, or the circular list would keep pointing into
    // freed memory.
    DestroySingleObject(tagged);
    EXPECT_EQ(ListLength(lists->tagged), 0u);
}

TEST_F(GameObjectTest, SetLayer)
{
    GameObject* go = NewGameObject("Layered");
    Probe* probe = NewRegisteredObject<Probe>();
    go->AddComponentInternal(probe);
    // A valid layer is set first so that the refused value can be seen to leave it in place.
    go->SetLayer(3);
    ScopedLogCapture capture;
    // One past the top of the range: the call logs a message and changes nothing.
    go->SetLayer(32);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "A game object can only be in one layer. The layer needs to be in the range [0...31]");
    EXPECT_EQ(go->GetLayer(), 3u);
    // Drops what the earlier calls recorded, so the single entry checked below belongs to the move
    // to layer 31.
    probe->received.clear();
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(probe->received, (std::vector<std::string>{"OnLayersChanged"}));
}

TEST_F(GameObjectTest, SendMessageDuringRestrictedPassWarnsAndStillSends)
{
    GameObject* go = NewGameObject("Restricted");
    Probe* probe = NewRegisteredObject<Probe>();
    go->AddComponentInternal(probe);
    // The restriction is global state, so the previous flags are kept and put back right after the
    // send. Otherwise it would still apply to code that runs later.
    const uint32_t previous = SetMessageRestrictionFlags(kRestrictSendMessageDuringAwake);
    ScopedLogCapture capture;
    MessageData data;
    go->SendMessageAny(kOnBecameVisible, data);
    SetMessageRestrictionFlags(previous);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_EQ(probe->received, (std::vector<std::string>{"OnBecameVisible"}));
    // The answer follows the registered handlers: the probe has one for OnBecameVisible and none
    // for OnApplicationQuit.
    EXPECT_TRUE(go->WillHandleMessage(kOnBecameVisible));
    EXPECT_FALSE(go->WillHandleMessage(kOnApplicationQuit));
}

TEST_F(GameObjectTest, HandlerThatDestroysTheObjectStopsDeliveryWithoutAWrapper)
{
    GameObject* go = NewGameObject("Doomed");
    Probe* first = NewRegisteredObject<Probe>();
    Probe* second = NewRegisteredObject<Probe>();
    go->AddComponentInternal(first);
    go->AddComponentInternal(second);
    first->destroyOnVisible = true;
    // A premise of the test: there is no scripting wrapper from which the send could learn that
    // the object is gone.
    ASSERT_FALSE(go->HasScriptingWrapper());
    MessageData data;
    go->SendMessageAny(kOnBecameVisible, data);
    EXPECT_EQ(first->received, (std::vector<std::string>{"OnBecameVisible"}));
    // The second probe outlives its game object, so it can still be read, and it shows that
    // delivery ended before reaching it.
    EXPECT_TRUE(second->received.empty());
}

// GameObject data (version 6) written field by field.
struct GameObjectData
{
    void Int(int32_t value) { Bytes(&value, 4); }
    // Takes 12 bytes: a 4-byte ID, for which these tests use the instance ID, and an 8-byte path
    // ID of zero.
    void Reference(int32_t instanceID)
    {
        Int(instanceID);
        const int64_t pathID = 0;
        Bytes(&pathID, 8);
    }
    // Writes the length without a terminator, then the text, then zeros until the whole buffer is
    // a multiple of 4. With aligned fields before it, "Broken" takes 4 + 6 + 2 bytes, while "Cube"
    // needs no padding.
    void String(const char* text)
    {
        Int(static_cast<int32_t>(strlen(text)));
        Bytes(text, strlen(text));
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    std::vector<uint8_t> bytes;
};

TEST_F(GameObjectTest, CheckConsistencyRepairsWithOneErrorEach)
{
    GameObject* go = NewGameObject("Broken");
    GameObject* elsewhere = NewGameObject("Elsewhere");
    Probe* duplicated = NewRegisteredObject<Probe>();
    Probe* orphan = NewRegisteredObject<Probe>();
    Probe* foreign = NewRegisteredObject<Probe>();
    go->AddComponentNoNotify(duplicated);
    elsewhere->AddComponentNoNotify(foreign);

    // Five entries follow: the first is sound, the second repeats it, the third has no owner, the
    // fourth belongs to another game object and the last resolves to nothing.
    GameObjectData data;
    data.Int(5);
    data.Reference(duplicated->GetInstanceID());
    data.Reference(duplicated->GetInstanceID());
    data.Reference(orphan->GetInstanceID());
    data.Reference(foreign->GetInstanceID());
    data.Reference(-999998); // nothing there
    data.Int(40); // a layer past the mask
    data.String("Broken");
    const uint16_t tag = 0;
    data.Bytes(&tag, 2);
    data.bytes.push_back(0);
    BinaryReadTransfer reader(0, data.bytes.data(), data.bytes.size());
    go->VirtualTransfer(reader);
    ASSERT_FALSE(reader.HasFailed());
    // Reading keeps the list as it was written, bad entries included. Sorting them out is left to
    // CheckConsistency.
    ASSERT_EQ(go->GetComponentCount(), 5);

    ScopedLogCapture capture;
    go->CheckConsistency();
    // After the repeated entry, the component messages run from the back of the list to the front:
    // the missing one, the foreign one, then the orphan. The transform and the layer follow.
    const char* expected[] = {
        "Object GameObject (named 'Broken') has multiple entries of the same Probe component. Removing it!",
        "Component could not be loaded when loading game object. Cleaning up!",
        "Component (Probe) added to multiple GameObjects! Removing it!",
        "Component (Probe) has a broken GameObject reference. Fixing!",
        // No transform was listed: one is added at the front.
        "Transform component could not be found on game object. Adding one!",
        "A game object can only be in one layer. The layer needs to be in the range [0...31]",
    };
    ASSERT_EQ(capture.Count(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(capture.Entry(i).message, expected[i]);
        EXPECT_EQ(capture.Entry(i).instanceID, go->GetInstanceID());
    }
    // Of five entries, the repeat, the missing one and the foreign one go. The remaining two keep
    // their order and move to indices 1 and 2 behind the added transform.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_TRUE(go->GetComponentAtIndex(0).Is<Transform>());
    EXPECT_EQ(&go->GetComponentAtIndex(1), duplicated);
    EXPECT_EQ(&go->GetComponentAtIndex(2), orphan);
    EXPECT_EQ(orphan->GetGameObjectPtr(), go);
    EXPECT_EQ(go->GetComponentPairAtIndex(2).typeIndex, gProbeType.runtimeTypeIndex);
    // The layer of 40 is not clamped to 31 but replaced by 0.
    EXPECT_EQ(go->GetLayer(), 0u);
}

TEST_F(GameObjectTest, GameObjectAndComponentRoundTripWithTheirLayouts)
{
    GameObject* go = NewGameObject("Cube");
    Probe* probe = NewRegisteredObject<Probe>();
    go->AddComponentInternal(probe);
    go->SetLayer(5);
    go->SetTag(7);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    go->VirtualTransfer(writer);
    writer.CompleteWriting();
    // Component count, one reference, layer, name, tag and active flag make 4 + 12 + 4 + 8 + 2 + 1
    // = 31 bytes. No padding follows the flag.
    GameObjectData expected;
    expected.Int(1);
    expected.Reference(probe->GetInstanceID());
    expected.Int(5);
    expected.String("Cube");
    const uint16_t tag = 7;
    expected.Bytes(&tag, 2);
    expected.bytes.push_back(0);
    // Has to hold before the comparison below, which reads the same number of bytes from both
    // buffers.
    ASSERT_EQ(bytes.size(), expected.bytes.size());
    EXPECT_EQ(memcmp(bytes.data(), expected.bytes.data(), bytes.size()), 0);

    GameObject* copy = NewGameObject("");
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    copy->VirtualTransfer(reader);
    EXPECT_STREQ(copy->GetName(), "Cube");
    EXPECT_EQ(copy->GetLayer(), 5u);
    EXPECT_EQ(copy->GetTag(), 7);
    ASSERT_EQ(copy->GetComponentCount(), 1);
    // The type index is not part of the data, so it has to come from the component that the
    // reference resolves to.
    EXPECT_EQ(copy->GetComponentPairAtIndex(0).typeIndex, gProbeType.runtimeTypeIndex);

    // Component: the game-object reference only, left out under option bit 14.
    dynamic_array<uint8_t> componentBytes(kMemTempAlloc);
    BinaryWriteTransfer componentWriter(0, componentBytes);
    probe->VirtualTransfer(componentWriter);
    componentWriter.CompleteWriting();
    ASSERT_EQ(componentBytes.size(), 12u);
    int32_t fileID;
    memcpy(&fileID, componentBytes.data(), 4);
    EXPECT_EQ(fileID, go->GetInstanceID());
    dynamic_array<uint8_t> skipped(kMemTempAlloc);
    BinaryWriteTransfer skipping(kDuplicatingObject, skipped);
    probe->VirtualTransfer(skipping);
    skipping.CompleteWriting();
    // The reference is all a plain component writes, so leaving it out leaves no bytes at all.
    EXPECT_TRUE(skipped.empty());

    Probe* detached = NewRegisteredObject<Probe>();
    BinaryReadTransfer componentReader(0, componentBytes.data(), componentBytes.size());
    detached->VirtualTransfer(componentReader);
    // This probe was never added to the game object; its owner comes from the reference it read.
    EXPECT_EQ(detached->GetGameObjectPtr(), go);
}

TEST_F(GameObjectTest, ComponentListNamingAGameObjectReadsAsNull)
{
    GameObject* go = NewGameObject("Self");
    GameObjectData data;
    data.Int(1);
    // The ID resolves, but to a game object and not to a component. The entry stays in the list as
    // null, so no pointer of the wrong type gets in.
    data.Reference(go->GetInstanceID());
    data.Int(0);
    data.String("Self");
    // A two-byte tag of zero and an inactive flag.
    data.Bytes("\0\0\0", 3);
    BinaryReadTransfer reader(0, data.bytes.data(), data.bytes.size());
    go->VirtualTransfer(reader);
    ASSERT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(go->GetComponentPairAtIndex(0).component, nullptr);
}

TEST_F(GameObjectTest, ComponentCountBeyondTheDataFailsClearly)
{
    GameObject* go = NewGameObject("Short");
    GameObjectData data;
    // Claims 1,073,741,824 components with no data behind the count. At 12 bytes for a reference
    // that would take 12 GiB, so the count has to be refused against the bytes that are left, and
    // the list stays empty.
    data.Int(1 << 30);
    ScopedLogCapture capture;
    BinaryReadTransfer reader(0, data.bytes.data(), data.bytes.size());
    go->VirtualTransfer(reader);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(go->GetComponentCount(), 0);
    EXPECT_GE(capture.CountContaining("is corrupted"), 1u);
}

TEST_F(GameObjectTest, ComponentNameEnabledFlagAndRepair)
{
    Component* component = NewRegisteredObject<Component>();
    EXPECT_STREQ(component->GetName(), "Component");
    EXPECT_STREQ(Component::GetClassType()->GetNamespace(), "Quarn");
    // With no owner this name goes nowhere. Once the component is attached, reading and setting
    // its name both act on the game object.
    component->SetName("Ignored");
    GameObject* go = NewGameObject("Owner");
    go->AddComponentInternal(component);
    EXPECT_STREQ(component->GetName(), "Owner");
    component->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");

    ScopedLogCapture capture;
    // The base class has no enabled flag, so the call does no more than warn and GetEnabled still
    // answers true.
    component->SetEnabled(false);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Component of class 'Component' does not support SetEnabled calls. Do not call SetEnabled on this class.");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_TRUE(component->GetEnabled());
    EXPECT_FALSE(component->HasEnabledFlag());

    // A loaded component whose game object does not list it is added back at the end.
    Probe* unlisted = NewRegisteredObject<Probe>();
    go->AddComponentInternal(unlisted);
    go->RemoveComponentAtIndex(1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Removal has cut the link on both sides. Reading a lone reference restores the probe's side,
    // which leaves a component whose owner does not list it.
    GameObjectData reference;
    reference.Reference(go->GetInstanceID());
    BinaryReadTransfer reader(0, reference.bytes.data(), reference.bytes.size());
    unlisted->VirtualTransfer(reader);
    // Drops the SetEnabled warning, so the counts below cover the consistency checks alone.
    capture.Clear();
    unlisted->CheckConsistency();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "CheckConsistency: GameObject does not reference component Probe. Fixing.");
    EXPECT_EQ(go->GetComponentIndex(unlisted), 1);
    // This component is listed by its owner, so checking it adds no message to the one already
    // counted.
    component->CheckConsistency();
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(GameObjectTest, SceneFallsBackToTheCurrentScene)
{
    GameObject* go = NewGameObject("InScene");
    // The object has no transform to take a scene from, and no scene is active yet, which gives
    // -1.
    EXPECT_EQ(go->GetScene(), -1);
    RuntimeScene* scene = GetSceneManager().CreateScene();
    GetSceneManager().SetActiveScene(scene);
    EXPECT_EQ(go->GetScene(), scene->GetHandle());
    EXPECT_LT(scene->GetHandle(), 0);
    // A negative even handle cannot be confused with the -1 that stands for no scene. In C++ the
    // remainder takes the sign of the dividend, so an odd negative handle would give -1 here and
    // not 1.
    EXPECT_EQ(scene->GetHandle() % 2, 0);
}
}
