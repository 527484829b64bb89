// The reference remapper over script fields: what each field family hands
// the ID functor, with which meta flags, and what it stores back.
#include <map>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestFixture.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferenceTestClasses.h"

namespace FieldSerializationTests
{
namespace
{
// Notes every (instance id, meta flags) handed over; maps ids by its table.
class RecordingIDFunctor : public GenerateIDFunctor
{
public:
    // Notes the id as it came in, before the lookup, so tests compare against the ids the fields
    // held and not against the results. An id without a table entry maps to itself: with an empty
    // table, a pass with write-back leads to the same objects.
    int32_t MapInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.emplace_back(instanceID, metaFlags);
        const auto found = mapping.find(instanceID);
        return found == mapping.end() ? instanceID : found->second;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
    std::map<int32_t, int32_t> mapping;
};

class RecordingObjectVisitor : public ManagedObjectVisitor
{
public:
    void VisitManagedObject(ScriptingObjectPtr object, uint32_t metaFlags) override { seen.emplace_back(object, metaFlags); }
    std::vector<std::pair<ScriptingObjectPtr, uint32_t>> seen;
};

class RemapScriptFieldsTest : public BinaryFieldTest
{
protected:
    // Runs one pass over an object's script fields, starting from its own class. The transfer is
    // made afresh for each call, so no meta flag carries over to the next pass. The functor and
    // the visitor are handed in by pointer and have to live until the pass ends.
    static void Remap(void* object, GenerateIDFunctor& functor, bool writeBack, uint32_t options = 0,
                      ManagedObjectVisitor* visitor = nullptr)
    {
        PPtrRemapTransfer transfer(options, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.SetManagedObjectVisitor(visitor);
        ScriptingObjectPtr managed = static_cast<ScriptingObjectPtr>(object);
        TransferScriptingObject(transfer, managed, Scripting::GetObjectClass(managed), nullptr);
    }
    static QuarnEngine::GameObject* WrapperOf(GameObject* object)
    {
        return reinterpret_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(object));
    }
    // Fills the reference field and a three-element array as {first, null, second}; the gap puts a
    // null between two live references. The other fields stay as the constructor leaves them,
    // which is how callers get a null array and a null style. The first object must be live, since
    // the array's class argument comes from its wrapper.
    RemapHolder* NewHolder(GameObject* first, GameObject* second)
    {
        RemapHolder* holder = New<RemapHolder>("RemapHolder");
        holder->m_GameObject = WrapperOf(first);
        holder->m_Objects = reinterpret_cast<Array<QuarnEngine::GameObject*>*>(
            Scripting::NewScriptingArray(Scripting::GetObjectClass(Scripting::ScriptingWrapperFor(first)), sizeof(void*), 3));
        (*holder->m_Objects)[0] = WrapperOf(first);
        (*holder->m_Objects)[2] = WrapperOf(second);
        return holder;
    }
};

using SeenIDs = std::vector<std::pair<int32_t, uint32_t>>;
} // namespace

TEST_F(RemapScriptFieldsTest, PlainValuesHandNothingOverInEitherList)
{
    RemapPlain* plain = New<RemapPlain>("RemapPlain");
    plain->m_Text = Text("text");
    // The list is built by hand: its items array is replaced, and m_Size has to be set to match or
    // the list would count as empty. Item 0 is left null, so the pass meets both a null and a real
    // string.
    plain->m_Names = reinterpret_cast<List<KavexString*>*>(Scripting::NewObjectConstructedLogged(gKavexClassSlot<List<KavexString*>>));
    plain->m_Names->m_Items = NewArray<KavexString*>("System", "String", 2);
    plain->m_Names->m_Size = 2;
    KavexString* const name = (*plain->m_Names->m_Items)[1] = Text("b");
    auto* const items = plain->m_Names->m_Items;
    // Option 0 walks the list of reference fields alone, kUseFileLocalIdentifiers the full list.
    // The checks compare pointers, so even an equal copy of the items array or of the string would
    // fail them.
    for (uint32_t options : {0u, static_cast<uint32_t>(kUseFileLocalIdentifiers)})
    {
        RecordingIDFunctor functor;
        Remap(plain, functor, true, options);
        EXPECT_TRUE(functor.seen.empty()) << options;
        EXPECT_EQ(plain->m_Names->m_Items, items) << "a string list is left as it is";
        EXPECT_EQ((*plain->m_Names->m_Items)[1], name);
    }
}

TEST_F(RemapScriptFieldsTest, ObjectReferencesAreHandedOverAndResolvedAnewWithOrWithoutWriteBack)
{
    GameObject* first = NewRegisteredObject<GameObject>();
    GameObject* second = NewRegisteredObject<GameObject>();
    const int32_t firstID = first->GetInstanceID();
    const int32_t secondID = second->GetInstanceID();

    struct Case
    {
        bool writeBack;
        uint32_t options;
        std::vector<std::string> callbacks;
    };
    // Write-back decides whether OnAfterDeserialize runs; OnBeforeSerialize runs with or without
    // it. kTransferOptionNoSerializationCallbacks drops OnBeforeSerialize alone, so the third case
    // still logs the call after the pass.
    const Case cases[] = {
        {false, 0, {"RemapHolder.OnBeforeSerialize"}},
        {true, 0, {"RemapHolder.OnBeforeSerialize", "RemapHolder.OnAfterDeserialize"}},
        {true, kTransferOptionNoSerializationCallbacks, {"RemapHolder.OnAfterDeserialize"}},
    };
    for (const Case& c : cases)
    {
        RemapHolder* holder = NewHolder(first, second);
        gFieldCallbackLog.clear();
        RecordingIDFunctor functor;
        functor.mapping[firstID] = secondID;
        Remap(holder, functor, c.writeBack, c.options);
        // The field, the array's three elements (null as 0), the null style's nine references.
        SeenIDs expected{{firstID, 0}, {firstID, 0}, {0, 0}, {secondID, 0}};
        // The nine are the style's state backgrounds and its font. With the four ids above that
        // makes 13 entries; the null m_NullObjects adds none.
        expected.insert(expected.end(), 9, {0, 0});
        EXPECT_EQ(functor.seen, expected) << c.writeBack;
        GameObject* const now = c.writeBack ? second : first;
        EXPECT_EQ(holder->m_GameObject, WrapperOf(now)) << c.writeBack;
        EXPECT_EQ((*holder->m_Objects)[0], WrapperOf(now)) << c.writeBack;
        EXPECT_EQ((*holder->m_Objects)[1], nullptr);
        EXPECT_EQ(holder->m_NullObjects != nullptr, c.writeBack) << "a null array becomes empty only with write-back";
        ASSERT_NE(holder->m_Style, nullptr) << "a null style holds a default style after a pass";
        EXPECT_EQ(*NativeOf<GUIStyle>(holder->m_Style), GUIStyle());
        EXPECT_EQ(gFieldCallbackLog, c.callbacks) << c.writeBack << " " << c.options;
    }

    // An object destroyed since is null afterwards, whether or not results are written back.
    RemapHolder* holder = NewHolder(first, second);
    // The holder still keeps the destroyed object's wrapper when the pass starts. Its id is
    // unmapped and no longer leads to an object, so null is stored although writeBack is false;
    // the live second object in the same array is untouched.
    DestroySingleObject(first);
    RecordingIDFunctor functor;
    Remap(holder, functor, false);
    EXPECT_EQ(holder->m_GameObject, nullptr);
    EXPECT_EQ((*holder->m_Objects)[0], nullptr);
    EXPECT_EQ((*holder->m_Objects)[2], WrapperOf(second));

    // The full list also passes values without references: null class-backed ones get default objects.
    RemapHolder* full = NewHolder(second, second);
    Remap(full, functor, false, kUseFileLocalIdentifiers);
    EXPECT_NE(full->m_Offset, nullptr);
}

TEST_F(RemapScriptFieldsTest, AStyleHandsItsNineReferencesOverAndTakesTheMappedOnesBack)
{
    RemapHolder* holder = New<RemapHolder>("RemapHolder");
    holder->m_Style = New<TestStyle>("TestStyle");
    GUIStyle& style = *NativeOf<GUIStyle>(holder->m_Style);
    // A style keeps its references as plain instance ids, so made-up numbers do and no object has
    // to exist for them. Distinct values make the order of the calls visible.
    for (int32_t i = 0; i < GUIStyle::kStateCount; ++i)
        style.m_States[i].m_Background = 100 + i;
    style.m_Font = 200;
    style.m_Name = "kept";
    RecordingIDFunctor functor;
    functor.mapping[200] = 201;
    Remap(holder, functor, true);
    // The leading zero is the null m_GameObject; the null m_Objects array hands over nothing. Only
    // 200 has a mapping, so the font becomes 201 while ids such as 100 come back unchanged.
    SeenIDs expected{{0, 0}};
    for (int32_t i = 0; i < GUIStyle::kStateCount; ++i)
        expected.emplace_back(100 + i, 0);
    expected.emplace_back(200, 0);
    EXPECT_EQ(functor.seen, expected) << "the field first, then the states in order and the font";
    EXPECT_EQ(NativeOf<GUIStyle>(holder->m_Style)->m_Font, 201);
    EXPECT_EQ(NativeOf<GUIStyle>(holder->m_Style)->m_Name, "kept");
}

TEST_F(RemapScriptFieldsTest, AFieldsMetaFlagsAreAddedToTheEnclosingOnesForItAlone)
{
    GameObject* first = NewRegisteredObject<GameObject>();
    RemapHolder* holder = NewHolder(first, first);
    // The command list is built and run directly here, not through Remap, because one command's
    // meta flags have to be changed first.
    SerializationCommandList list = BuildList(Class("RemapHolder"), kTransferKindRemapReferencesOnly);
    for (SerializationCommand& command : list)
    {
        if (command.payload.fieldName && strcmp(command.payload.fieldName, "m_GameObject") == 0)
            command.payload.metaFlags = 0x800;
    }
    RecordingIDFunctor functor;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    // This stands for the enclosing flags. The changed field is handed over with 0x10 | 0x800 =
    // 0x810, and the next entry, the array's first element, with 0x10 again. The last check shows
    // that the pass leaves the transfer's own flags as it found them.
    transfer.PushMetaFlag(0x10);
    CommandCursor cursor = MakeCommandCursor(list.data(), static_cast<int32_t>(list.size()));
    RunNestedCommands(cursor, &transfer, CommandTarget{true, reinterpret_cast<ScriptingObjectPtr>(holder), Class("RemapHolder"), -1});
    ASSERT_GE(functor.seen.size(), 2u);
    EXPECT_EQ(functor.seen[0].second, 0x810u);
    EXPECT_EQ(functor.seen[1].second, 0x10u) << "popped again for the next field";
    EXPECT_EQ(transfer.GetCurrentMetaFlags(), 0x10u);
}

TEST_F(RemapScriptFieldsTest, AnObjectHeldTwiceByReferenceIsVisitedOnceInsideTheBlockUnderMetaFlagOne)
{
    GameObject* first = NewRegisteredObject<GameObject>();
    GameObject* second = NewRegisteredObject<GameObject>();
    RemapShared* shared = New<RemapShared>("RemapShared");
    RemapReferenced* referenced = New<RemapReferenced>("RemapReferenced");
    referenced->m_GameObject = WrapperOf(first);
    // Both fields hold the same object, so a walk that did not track objects would report its
    // inner reference twice.
    shared->m_First = referenced;
    shared->m_Second = referenced;
    for (uint32_t options : {0u, static_cast<uint32_t>(kUseFileLocalIdentifiers)})
    {
        RecordingIDFunctor functor;
        functor.mapping[first->GetInstanceID()] = second->GetInstanceID();
        RecordingObjectVisitor visitor;
        Remap(shared, functor, true, options, &visitor);
        EXPECT_EQ(functor.seen, (SeenIDs{{first->GetInstanceID(), 1}})) << options;
        ASSERT_EQ(visitor.seen.size(), 1u) << options;
        EXPECT_EQ(visitor.seen[0].first, reinterpret_cast<ScriptingObjectPtr>(referenced));
        EXPECT_EQ(visitor.seen[0].second, 1u);
        EXPECT_EQ(shared->m_First, referenced) << "the fields held by reference are not changed";
        EXPECT_EQ(referenced->m_GameObject, WrapperOf(second)) << "the references inside are remapped";
        // Puts the first object back for the second round; otherwise the functor would be handed
        // the second object's id, which has no mapping.
        referenced->m_GameObject = WrapperOf(first);
    }
}

TEST_F(RemapScriptFieldsTest, TheScriptIsReboundOnlyWithWriteBack)
{
    // Makes a registered script for one class of the test image. Init gives the names before
    // AwakeFromLoad runs, and the script then joins the manager's list, all before a behaviour is
    // given it.
    auto newScript = [&](const char* className) {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string(kFieldTestsNamespace), core::string(KavexTests::kImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        return script;
    };
    KavexScript* before = newScript("WalkBase");
    KavexScript* after = newScript("WalkLeaf");
    ::KavexBehaviour* behaviour = NewRegisteredObject<::KavexBehaviour>();
    behaviour->SetScript(before);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    // The order matters: the pass without write-back leaves the first script in place for the next
    // round. The other way round, the behaviour would already hold the second script, and the
    // expectation for false would fail.
    for (bool writeBack : {false, true})
    {
        RecordingIDFunctor functor;
        functor.mapping[before->GetInstanceID()] = after->GetInstanceID();
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        behaviour->VirtualTransfer(transfer);
        ASSERT_FALSE(functor.seen.empty());
        KavexScript* const expected = writeBack ? after : before;
        EXPECT_EQ(behaviour->GetScriptRef().GetScriptInstanceID(), expected->GetInstanceID()) << writeBack;
        EXPECT_EQ(Scripting::GetObjectClass(behaviour->GetInstance()), expected->GetClass()) << writeBack;
    }
}
} // namespace FieldSerializationTests
