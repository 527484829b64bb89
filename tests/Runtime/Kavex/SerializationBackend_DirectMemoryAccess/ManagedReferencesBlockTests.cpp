// The references block: objects held by reference written once after the
// host's fields and read back into every field and element that refers to
// them, in the binary form and by the tolerant reader.
#include <algorithm>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferencesBlock.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestFixture.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferenceTestClasses.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace FieldSerializationTests
{
namespace
{
// Builds hosts, writes them with the inherited binary helpers, and reads the bytes back into fresh
// hosts. The byte helpers let a test search for a record or change it in place between the two
// steps.
class ManagedReferencesBlockTest : public BinaryFieldTest
{
protected:
    // A host whose fields share objects, hold null, a nested class, an
    // object of another class through an interface, and a chain.
    RefHost* NewSharingHost()
    {
        RefHost* host = New<RefHost>("RefHost");
        RefNode* shared = New<RefNode>("RefNode");
        shared->m_Value = 5;
        RefDerived* derived = New<RefDerived>("RefDerived");
        derived->m_Value = 7;
        derived->m_Extra = 8;
        RefNode* next = New<RefNode>("RefNode");
        next->m_Value = 9;
        // The cast only changes the pointer's type. RefNode and RefShape are unrelated in C++, and
        // the interface is declared at class registration.
        derived->m_Next = reinterpret_cast<RefShape*>(next);
        host->m_A = shared;
        host->m_B = shared;
        // Pointer-sized elements, two of them: the shared node once more, then the derived one.
        // With m_A and m_B this makes three references to one object. m_Null is never set and
        // counts as null.
        host->m_Many = reinterpret_cast<Array<RefNode*>*>(Scripting::NewScriptingArray(Class("RefNode"), sizeof(void*), 2));
        (*host->m_Many)[0] = shared;
        (*host->m_Many)[1] = derived;
        host->m_Inner = reinterpret_cast<RefOuter::Inner*>(Scripting::NewObjectConstructedLogged(InnerClass()));
        host->m_Inner->m_Value = 3;
        RefOther* other = New<RefOther>("RefOther");
        other->m_Value = 11;
        host->m_Any = reinterpret_cast<RefShape*>(other);
        return host;
    }
    ScriptingClassPtr InnerClass()
    {
        // RefOuter has a single nested class, so the first entry is Inner. Registering another one
        // there would make this index depend on the order of the list.
        dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
        Scripting::GetNestedClasses(Class("RefOuter"), nested);
        return nested.empty() ? nullptr : nested[0];
    }
    // The offset of the first occurrence of the stored text, or npos.
    static size_t FindText(const std::vector<uint8_t>& bytes, const StreamBytes& text)
    {
        const auto found = std::search(bytes.begin(), bytes.end(), text.Get().begin(), text.Get().end());
        return found == bytes.end() ? std::string::npos : static_cast<size_t>(found - bytes.begin());
    }
    // Overwrites characters without moving anything, and copies no terminator. The stored length
    // in front of the text stays as it was, so the new text must be as long as the old and must
    // fit within the bytes.
    static void Replace(std::vector<uint8_t>& bytes, size_t at, const char* text)
    {
        std::copy(text, text + strlen(text), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Reads into a new host, so nothing seen afterwards can come from the object that was written.
    // The end position tells whether the fields and the block together used up all the data.
    RefHost* ReadHost(const std::vector<uint8_t>& bytes, uint64_t* endPosition = nullptr)
    {
        RefHost* read = New<RefHost>("RefHost");
        BinaryReadTransfer transfer(0, bytes.data(), bytes.size());
        TransferScriptingObject(transfer, reinterpret_cast<ScriptingObjectPtr>(read), Class("RefHost"), nullptr);
        EXPECT_FALSE(transfer.HasFailed());
        if (endPosition)
            *endPosition = transfer.GetPosition();
        return read;
    }
};

// Takes any object pointer and gives null for null, so a comparison with an expected class fails
// cleanly instead of asking for the class of nothing.
ScriptingClassPtr ClassOf(const void* object)
{
    return object ? Scripting::GetObjectClass(static_cast<ScriptingObjectPtr>(const_cast<void*>(object))) : nullptr;
}
} // namespace

// Checks the bytes first and the objects afterwards. A reader and a writer that agreed on a wrong
// order of ids would pass a plain round trip, so the ids and records are compared with values
// worked out by hand.
TEST_F(ManagedReferencesBlockTest, SharedObjectsChainsAndNestedClassesSurviveTheBinaryRoundTrip)
{
    RefHost* host = NewSharingHost();
    ASSERT_NE(host->m_Inner, nullptr);
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(host));

    // Ids in meeting order: the shared node 0, null 1, the derived node 2, the
    // nested object 3, the other 4; then, met inside the records, the derived
    // node's next 5 (null nexts keep null's id).
    StreamBytes fields;
    // In field order: m_A 0, m_B 0, m_Null 1, then m_Many as its length 2 followed by the ids 0
    // and 2, then m_Inner 3 and m_Any 4. The fourth number is a count and not an id.
    fields.I32(0).I32(0).I32(1).I32(2).I32(0).I32(2).I32(3).I32(4);
    ASSERT_GE(bytes.size(), fields.Get().size());
    EXPECT_TRUE(std::equal(fields.Get().begin(), fields.Get().end(), bytes.begin()));
    StreamBytes derivedRecord;
    // A record is its class, namespace and assembly, then its fields. Here those are m_Value 7,
    // the id 5 of m_Next, and m_Extra 8 last because base fields come first.
    derivedRecord.Text("RefDerived").Text(kFieldTestsNamespace).Text("KavexTests").I32(7).I32(5).I32(8);
    EXPECT_NE(FindText(bytes, derivedRecord), std::string::npos) << "the next object takes the next id in the same pass";
    StreamBytes nestedType;
    nestedType.Text("RefOuter/Inner").Text(kFieldTestsNamespace).Text("KavexTests").I32(3);
    EXPECT_NE(FindText(bytes, nestedType), std::string::npos) << "a nested class carries its outer class's namespace";
    StreamBytes nullRecord;
    // Starts with the end of record 0, m_Value 5 and m_Next as id 1, and runs into the class name
    // of record 2. The match therefore fixes the order of records 0, 1 and 2 as well.
    nullRecord.I32(5).I32(1).Text("").Text("").Text("").Text("RefDerived");
    EXPECT_NE(FindText(bytes, nullRecord), std::string::npos) << "null is written as empty strings";
    StreamBytes tail;
    // The last record is id 5: m_Value 9 and a null m_Next, stored as id 1. The terminator must
    // follow it directly.
    tail.Text("RefNode").Text(kFieldTestsNamespace).Text("KavexTests").I32(9).I32(1);
    tail.Text("Terminus").Text("QuarnEngine.DMAT").Text("FAKE_ASM");
    ASSERT_GE(bytes.size(), tail.Get().size());
    EXPECT_TRUE(std::equal(tail.Get().begin(), tail.Get().end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.Get().size())))
        << "the terminator ends the block";

    uint64_t end = 0;
    const RefHost* read = ReadHost(bytes, &end);
    EXPECT_EQ(end, bytes.size());
    ASSERT_NE(read->m_A, nullptr);
    // The reader must have made a new object; sharing is checked only among the fields of the host
    // that was read.
    EXPECT_NE(read->m_A, host->m_A);
    EXPECT_EQ(read->m_A, read->m_B) << "one object for both fields";
    EXPECT_EQ(read->m_A->m_Value, 5);
    EXPECT_EQ(read->m_A->m_Next, nullptr);
    EXPECT_EQ(read->m_Null, nullptr);
    ASSERT_NE(read->m_Many, nullptr);
    // The array element is the same object as the two fields, so identity holds across fields and
    // elements alike.
    EXPECT_EQ((*read->m_Many)[0], read->m_A);
    // The array is declared with RefNode elements, so m_Extra is reachable only after a cast, and
    // the class check below must pass before it is read.
    const RefDerived* derived = reinterpret_cast<const RefDerived*>((*read->m_Many)[1]);
    ASSERT_EQ(ClassOf(derived), Class("RefDerived"));
    EXPECT_EQ(derived->m_Extra, 8);
    ASSERT_EQ(ClassOf(derived->m_Next), Class("RefNode"));
    EXPECT_EQ(reinterpret_cast<const RefNode*>(derived->m_Next)->m_Value, 9);
    ASSERT_NE(read->m_Inner, nullptr);
    EXPECT_EQ(ClassOf(read->m_Inner), InnerClass());
    EXPECT_EQ(read->m_Inner->m_Value, 3);
    EXPECT_EQ(ClassOf(read->m_Any), Class("RefOther"));
}

// The declared class is checked for each assignment and not once per object. RefOther implements
// RefShape but is no RefNode, so the same record fills m_Any and leaves m_A null, without failing
// the read.
TEST_F(ManagedReferencesBlockTest, AnObjectOfAnotherClassThanTheDeclaredOneGivesNull)
{
    RefHost* host = New<RefHost>("RefHost");
    RefOther* other = New<RefOther>("RefOther");
    // One object under one id: the interface field takes it, the node field cannot.
    host->m_A = reinterpret_cast<RefNode*>(other);
    host->m_Any = reinterpret_cast<RefShape*>(other);
    const RefHost* read = ReadHost(Write(reinterpret_cast<ScriptingObjectPtr>(host)));
    EXPECT_EQ(read->m_A, nullptr);
    EXPECT_EQ(ClassOf(read->m_Any), Class("RefOther"));
}

TEST_F(ManagedReferencesBlockTest, ARecordOfAClassThatCannotBeCreatedEndsTheBlockAndLeavesTheRestNull)
{
    const std::vector<uint8_t> written = Write(reinterpret_cast<ScriptingObjectPtr>(NewSharingHost()));
    StreamBytes otherName;
    otherName.Text("RefOther");
    // Text stores a length before the characters, so this is the position of the length and the
    // name itself begins four bytes later.
    const size_t at = FindText(written, otherName);
    ASSERT_NE(at, std::string::npos);
    struct Case
    {
        const char* storedName;
        const char* why;
    };
    // All three names have eight characters, as "RefOther" has. Replacing the name thus keeps the
    // stored length and every later position valid.
    const Case cases[] = {{"RefGone!", "no such class"}, {"RefPlain", "not serializable"}, {"RefAbstr", "abstract"}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = written;
        Replace(bytes, at + 4, c.storedName);
        // A new capture for each case, so that the count of one message belongs to that case
        // alone.
        ScopedLogCapture capture;
        uint64_t end = 0;
        const RefHost* read = ReadHost(bytes, &end);
        const std::string quoted = std::string("'") + c.storedName + "'";
        ASSERT_EQ(capture.Count(), 1u) << c.why;
        EXPECT_EQ(capture.CountContaining(quoted.c_str()), 1u) << c.why;
        EXPECT_EQ(capture.CountContaining("'FieldTests'"), 1u) << c.why;
        EXPECT_EQ(capture.CountContaining("'KavexTests'"), 1u) << c.why;
        // The rest of the block is not read record by record, yet the position still has to reach
        // the end of the data.
        EXPECT_EQ(end, bytes.size()) << "the reader stands at the end of the object's data: " << c.why;
        // Records 0 to 3 were read; 4 (the other) and the ones after it were not.
        ASSERT_NE(read->m_A, nullptr) << c.why;
        EXPECT_EQ(read->m_A, read->m_B) << c.why;
        // The nested object has id 3, the last record before the one that cannot be created.
        EXPECT_EQ(read->m_Inner->m_Value, 3) << c.why;
        EXPECT_EQ(read->m_Any, nullptr) << c.why;
        // The derived node itself is record 2 and exists, but its m_Next refers to id 5, which
        // lies behind the failed record 4.
        EXPECT_EQ((*read->m_Many)[1]->m_Next, nullptr) << c.why;
    }
}

// Writing must refuse what reading could not create, or the reader would stop at that record and
// lose the ones after it.
TEST_F(ManagedReferencesBlockTest, AnObjectTheReaderWouldRefuseIsWrittenAsNullWithOneWarningPerClass)
{
    RefHost* host = NewSharingHost();
    host->m_Any = reinterpret_cast<RefShape*>(New<RefPlain>("RefPlain"));
    ScopedLogCapture capture;
    const std::vector<uint8_t> bytes = Write(reinterpret_cast<ScriptingObjectPtr>(host));
    // The second write meets the same class again and must add no message, so the count stays at
    // 1.
    Write(reinterpret_cast<ScriptingObjectPtr>(host));
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.CountContaining("'RefPlain'"), 1u);
    uint64_t end = 0;
    const RefHost* read = ReadHost(bytes, &end);
    EXPECT_EQ(capture.Count(), 1u) << "both sides stay in step";
    EXPECT_EQ(end, bytes.size());
    EXPECT_EQ(read->m_Any, nullptr);
    // The objects around the refused one come back whole: the nested object and the chain behind
    // the second array element.
    EXPECT_EQ(read->m_Inner->m_Value, 3);
    EXPECT_EQ(reinterpret_cast<const RefNode*>((*read->m_Many)[1]->m_Next)->m_Value, 9);
}

// ---- Tolerant form ----

namespace
{
// The stored "type" of a record and its strings' bytes.
void StoreRecordType(StoredTreeBuilder& tree, StoredBytes& data, const char* className, const char* nameSpace,
                     const char* assembly)
{
    // The tree describes the layout and the data holds the values. Both must be extended in the
    // same order, or the reader would take one string for another.
    tree.Open("type", "ReferencedManagedType").String("class").String("ns").String("asm").Close();
    data.PutString(className).PutString(nameSpace).PutString(assembly);
}

// Runs the body with a tolerant reader standing in the stored root.
template <class Body>
void ReadUnderStoredRoot(StoredTreeBuilder& tree, const StoredBytes& stored, Body body)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    for (uint8_t byte : stored.Bytes())
        data.push_back(byte);
    MemoryCacheReader source(data);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(data.size()), 0, kMemSerialization).InitRead(&source, 0, data.size());
    // A failed assertion returns from this helper only. The body is then skipped, while the
    // calling test goes on to its own checks.
    ASSERT_NE(reader.BeginTransfer("Base", "RefHost", nullptr, true), SafeBinaryRead::kNotFound);
    body(reader);
    // Closes the root opened above; the failure state is looked at only after the whole root is
    // done.
    reader.EndTransfer();
    EXPECT_FALSE(reader.HasFailed());
}

// The block's tolerant form alone, as TransferScriptingObject runs it after the fields.
void ReadBlockTolerantly(StoredTreeBuilder& tree, const StoredBytes& stored, ManagedReferencesRegistry& registry,
                         ScriptingClassPtr hostClass)
{
    ReadUnderStoredRoot(tree, stored, [&](SafeBinaryRead& reader) { TransferManagedReferencesBlock(reader, registry, hostClass); });
}

// A stored reference field: "managedReference" with its "id".
void StoreReferenceField(StoredTreeBuilder& tree, StoredBytes& data, const char* name, int32_t id)
{
    // The leaf is declared four bytes wide, which matches the one int32_t added to the data.
    tree.Open(name, "managedReference").Leaf("id", "int", 4).Close();
    data.Put<int32_t>(id);
}
} // namespace

// Runs the block without any host fields: the registry is filled by hand with waiting references,
// and the records alone decide which of them get an object.
TEST_F(ManagedReferencesBlockTest, TolerantRecordsAreFoundByTheirIdsInHexadecimal)
{
    // 256 ids wait, element i of an array for id i; records are stored for 0, 10 and 255 only.
    ManagedReferencesRegistry registry;
    ScriptingArrayPtr targets = Scripting::NewScriptingArray(Class("RefShape"), sizeof(void*), 256);
    for (int32_t id = 0; id < 256; ++id)
    {
        ManagedReferenceAssignment assignment;
        assignment.target = reinterpret_cast<ScriptingObjectPtr>(targets);
        // Element 10 waits for id 10, and so on, so the index of a filled element shows which id
        // its record was matched to.
        assignment.elementIndex = id;
        assignment.declaredClass = Class("RefShape");
        registry.AddPendingReference(id, assignment);
    }
    StoredTreeBuilder tree;
    StoredBytes data;
    tree.Open("Base", "RefHost").Open("references", "ManagedReferencesRegistry");
    const char* const recordClasses[] = {"RefOther", "RefNode", "RefOther"};
    // The names are ids in eight hexadecimal digits: "0000000A" is 10 and "000000FF" is 255. Read
    // as decimal, or looked up as "00000010" for 10, the second record would miss its element.
    const char* const recordNames[] = {"00000000", "0000000A", "000000FF"};
    for (int32_t i = 0; i < 3; ++i)
    {
        tree.Open(recordNames[i], "ReferencedObject");
        StoreRecordType(tree, data, recordClasses[i], kFieldTestsNamespace, "KavexTests");
        tree.Open("data", "ReferencedObjectData").Leaf("m_Value", "int", 4).Close().Close();
        // Gives the records the values 100, 101 and 102, so each object can be traced to its
        // record.
        data.Put<int32_t>(100 + i);
    }
    tree.Open("EndOfObjectListMarker", "ReferencedObject");
    StoreRecordType(tree, data, "Terminus", "QuarnEngine.DMAT", "FAKE_ASM");
    // Closes the marker, the references node and the root, in that order.
    tree.Close().Close().Close();
    ReadBlockTolerantly(tree, data, registry, Class("RefHost"));

    Array<RefShape*>& read = *reinterpret_cast<Array<RefShape*>*>(targets);
    ASSERT_EQ(ClassOf(read[0]), Class("RefOther"));
    ASSERT_EQ(ClassOf(read[10]), Class("RefNode"));
    ASSERT_EQ(ClassOf(read[255]), Class("RefOther"));
    EXPECT_EQ(reinterpret_cast<RefOther*>(read[0])->m_Value, 100) << "the record's data read by the class's own fields";
    EXPECT_EQ(reinterpret_cast<RefNode*>(read[10])->m_Value, 101);
    EXPECT_EQ(reinterpret_cast<RefOther*>(read[255])->m_Value, 102);
    // Of the 256 elements three have a record, which leaves 256 - 3 = 253 null.
    EXPECT_EQ(std::count(&read[0], &read[0] + 256, nullptr), 253) << "ids without a record are null";
}

TEST_F(ManagedReferencesBlockTest, SharedIdentitySurvivesTheTolerantRoundTripAndNoStoredBlockLeavesFieldsAlone)
{
    RefHost* host = New<RefHost>("RefHost");
    RefNode* before = New<RefNode>("RefNode");
    host->m_A = before;
    host->m_B = before;
    // All three fields start with an object, so the test can tell a field set to null from one
    // that was not touched.
    host->m_Null = before;
    {
        // Both fields name id 0; the stored layout has no m_Null, which keeps its object.
        StoredTreeBuilder tree;
        StoredBytes data;
        tree.Open("Base", "RefHost");
        StoreReferenceField(tree, data, "m_A", 0);
        StoreReferenceField(tree, data, "m_B", 0);
        tree.Open("references", "ManagedReferencesRegistry").Open("00000000", "ReferencedObject");
        StoreRecordType(tree, data, "RefNode", kFieldTestsNamespace, "KavexTests");
        // Only m_Value is stored for the node; the layout holds no m_Next.
        tree.Open("data", "ReferencedObjectData").Leaf("m_Value", "int", 4).Close().Close();
        data.Put<int32_t>(5);
        tree.Open("EndOfObjectListMarker", "ReferencedObject");
        StoreRecordType(tree, data, "Terminus", "QuarnEngine.DMAT", "FAKE_ASM");
        tree.Close().Close().Close();
        ReadUnderStoredRoot(tree, data, [&](SafeBinaryRead& reader) {
            TransferScriptingObject(reader, reinterpret_cast<ScriptingObjectPtr>(host), Class("RefHost"), nullptr);
        });
    }
    ASSERT_NE(host->m_A, nullptr);
    // Reading creates an object for the record and does not fill the one the field held before.
    EXPECT_NE(host->m_A, before);
    EXPECT_EQ(host->m_A, host->m_B);
    EXPECT_EQ(host->m_A->m_Value, 5);
    EXPECT_EQ(host->m_Null, before);

    // Without a stored "references" node the ids read are not carried out.
    host->m_A = before;
    StoredTreeBuilder tree;
    StoredBytes data;
    tree.Open("Base", "RefHost");
    // The field's id is stored and read, but with no record to resolve it the assignment is
    // dropped and m_A keeps its object.
    StoreReferenceField(tree, data, "m_A", 0);
    tree.Close();
    ReadUnderStoredRoot(tree, data, [&](SafeBinaryRead& reader) {
        TransferScriptingObject(reader, reinterpret_cast<ScriptingObjectPtr>(host), Class("RefHost"), nullptr);
    });
    EXPECT_EQ(host->m_A, before);
}

TEST_F(ManagedReferencesBlockTest, TolerantReadsLeaveFieldsAloneWithoutReferencesAndWarnOnceForTheTemplateAlone)
{
    RefHost* host = New<RefHost>("RefHost");
    RefNode* before = New<RefNode>("RefNode");
    // Restores m_A and queues one assignment for id 0, aimed at the field by its offset in the
    // host. Each read gets a registry of its own, so no assignment is left over from an earlier
    // one.
    auto waitingRegistry = [&](ManagedReferencesRegistry& registry) {
        host->m_A = before;
        ManagedReferenceAssignment assignment;
        assignment.target = reinterpret_cast<ScriptingObjectPtr>(host);
        assignment.fieldOffset = Scripting::GetFieldOffset(Scripting::GetFieldFromName(Class("RefHost"), "m_A"));
        assignment.declaredClass = Class("RefNode");
        registry.AddPendingReference(0, assignment);
    };
    {
        ManagedReferencesRegistry registry;
        waitingRegistry(registry);
        StoredTreeBuilder tree;
        // One unrelated field gives the root some content while it still has no "references" node.
        tree.Open("Base", "RefHost").Leaf("m_Other", "int", 4).Close();
        StoredBytes data;
        data.Put<int32_t>(1);
        ReadBlockTolerantly(tree, data, registry, Class("RefHost"));
        EXPECT_EQ(host->m_A, before) << "no stored references: the field keeps its object";
    }
    // Starts after the first read, so only messages of the two passes below are counted.
    ScopedLogCapture capture;
    // The second pass repeats the first with a new registry. It must clear the field again but add
    // no message.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        ManagedReferencesRegistry registry;
        waitingRegistry(registry);
        StoredTreeBuilder tree;
        StoredBytes data;
        // This record's name is no hexadecimal number, so it cannot match the waiting id 0.
        tree.Open("Base", "RefHost").Open("references", "ManagedReferencesRegistry").Open("xxxxxxxx", "ReferencedObject");
        StoreRecordType(tree, data, "", "", "");
        tree.Open("data", "ReferencedObjectData").Close().Close().Close().Close();
        ReadBlockTolerantly(tree, data, registry, Class("RefHost"));
        // The field is cleared here but kept in the read above. What decides is whether a
        // "references" node is stored at all, not whether it holds a usable record.
        EXPECT_EQ(host->m_A, nullptr) << "the template record names no object";
    }
    EXPECT_EQ(capture.Count(), 1u) << "one warning per host class";
    EXPECT_EQ(capture.CountContaining("'RefHost'"), 1u);
}
} // namespace FieldSerializationTests
