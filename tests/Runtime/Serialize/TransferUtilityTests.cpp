/*
 * Exercises the helpers that run an object's Transfer for some purpose: gathering the ids it
 * strongly refers to, remapping those ids, writing it to bytes and back, and copying its state to
 * another object. Most tests build Node objects, whose counters and recorded awake modes show how
 * often and in what way a helper touched them. RecordingFunctor stands at the other end of a remap
 * pass and notes each id with the meta flags in force at that moment. The fixture registers the
 * runtime types that NewRegisteredObject needs, so a new test class has to be registered there
 * too.
 */
#include <gtest/gtest.h>
#include <map>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

// Named: the explicit instantiations of Node's Transfer must stay visible.
namespace TransferUtilityTests
{
Type gNodeType;
Type gOtherType;

class Node;

// A compound field: its member inherits the flags it is transferred with.
struct Inner
{
    PPtr<Node> reference;
    static const char* GetTypeString() { return "Inner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(reference, "reference");
    }
};

// The object under test. Besides its transferred fields it carries probes that no transfer touches
// (awakeModes, consistencyChecks, remapVisits), so a copy or read can't overwrite the evidence.
class Node : public Object
{
public:
    Node(MemLabelId label, ObjectCreationMode mode) : Object(label, mode), payload(kMemTempAlloc) {}
    static const Type* GetClassType() { return &gNodeType; }
    const Type* GetType() const override { return &gNodeType; }
    void AwakeFromLoad(int32_t mode) override { awakeModes.push_back(mode); }
    void CheckConsistency() override { ++consistencyChecks; }
    DECLARE_OBJECT_TRANSFER();

    int32_t value = 0;
    PPtr<Node> strong;
    PPtr<Node> weak;
    Inner inner;
    dynamic_array<uint8_t> payload;
    dynamic_array<int32_t> awakeModes;
    int32_t consistencyChecks = 0;
    int32_t remapVisits = 0;
};

// The order of these calls is the byte layout. The write test reads value from the first four
// bytes, and the truncation test counts on payload being last, so moving a field breaks both.
template <class TransferFunction>
void Node::Transfer(TransferFunction& transfer)
{
    // Counts remapping passes; for reading and writing transfers the increment is not compiled in.
    // The collection test uses it to tell how often each object was walked.
    if constexpr (TransferFunction::IsRemapping())
        ++remapVisits;
    transfer.Transfer(value, "value");
    transfer.Transfer(strong, "strong", kStrongReferenceFlag);
    transfer.Transfer(weak, "weak");
    // Both flags are set on the compound field, not on the reference inside it. Inner transfers
    // its member without flags, so what the functor sees for that member is purely inherited.
    transfer.Transfer(inner, "inner", kStrongReferenceFlag | kHideInEditorMask);
    transfer.Transfer(payload, "payload");
}
IMPLEMENT_OBJECT_TRANSFER(Node)


namespace
{

// Has its own Type although it adds no fields, so two Dependent objects match each other in
// CopySerializedState.
Type gDependentType;

// A class whose layout is checked before a copy (as script components are).
class Dependent : public Node
{
public:
    Dependent(MemLabelId label, ObjectCreationMode mode) : Node(label, mode) {}
    static const Type* GetClassType() { return &gDependentType; }
    const Type* GetType() const override { return &gDependentType; }
    bool TypeTreeDependsOnInstance(const Object*) const override { return true; }
};

// Shares no fields with Node and serves as a destination of the wrong class. Its awakes counter
// proves that a refused copy stops before the object is awakened.
class Other : public Object
{
public:
    Other(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gOtherType; }
    const Type* GetType() const override { return &gOtherType; }
    void AwakeFromLoad(int32_t) override { ++awakes; }
    int32_t awakes = 0;
};

// Answers a fixed id and records the flags each reference came with.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Records before answering, so seen keeps the order of the Transfer calls. The answer 999
    // differs from every id the tests store, which makes a write-back easy to tell from an
    // untouched field.
    int32_t MapInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return 999;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};

class TransferUtilityTest : public ObjectModelTest
{
protected:
    // Each description gets its factory before it is registered. Dependent names Node's type as
    // its base and so comes after it. The ids 5300 to 5302 must stay distinct.
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc node = MakeTypeRegistration(&gNodeType, Object::GetClassType(), "Node", "", 5300, sizeof(Node), false);
        node.init.factory = &ProduceObjectOfClass<Node>;
        RegisterRuntimeType(node);
        TypeRegistrationDesc other = MakeTypeRegistration(&gOtherType, Object::GetClassType(), "Other", "", 5301, sizeof(Other), false);
        other.init.factory = &ProduceObjectOfClass<Other>;
        RegisterRuntimeType(other);
        TypeRegistrationDesc dependent =
            MakeTypeRegistration(&gDependentType, Node::GetClassType(), "Dependent", "", 5302, sizeof(Dependent), false);
        dependent.init.factory = &ProduceObjectOfClass<Dependent>;
        RegisterRuntimeType(dependent);
    }
};

TEST_F(TransferUtilityTest, CollectsOnlyStrongReferencesEachOnce)
{
    Node* a = NewRegisteredObject<Node>();
    Node* b = NewRegisteredObject<Node>();
    Node* weakTarget = NewRegisteredObject<Node>();
    Node* innerTarget = NewRegisteredObject<Node>();
    // The graph has one case per rule: a to b is strong, a to weakTarget is weak, a to innerTarget
    // is strong through the compound field, b back to a is a cycle, and b to itself is a
    // self-reference.
    a->strong = PPtr<Node>(b);
    a->weak = PPtr<Node>(weakTarget);
    a->inner.reference = PPtr<Node>(innerTarget);
    b->strong = PPtr<Node>(a);
    b->inner.reference = PPtr<Node>(b);
    innerTarget->strong = PPtr<Node>::FromInstanceID(123456); // nothing lives there

    InstanceIDSet ids;
    CollectStrongReferences(*a, ids);
    // The starting object is part of the result, while weakTarget and the dangling id 123456 are
    // not.
    EXPECT_EQ(ids, (InstanceIDSet{a->GetInstanceID(), b->GetInstanceID(), innerTarget->GetInstanceID()}));
    // One visit each, although a is reached again through b and b through itself. Without a check
    // for ids already collected, the cycle would not end.
    EXPECT_EQ(a->remapVisits, 1);
    EXPECT_EQ(b->remapVisits, 1);
    EXPECT_EQ(innerTarget->remapVisits, 1);
    EXPECT_EQ(weakTarget->remapVisits, 0);
}

TEST_F(TransferUtilityTest, RemapSeesEffectiveFlagsAndWritesBackOnlyWhenAsked)
{
    Node* node = NewRegisteredObject<Node>();
    node->strong = PPtr<Node>::FromInstanceID(10);
    node->weak = PPtr<Node>::FromInstanceID(12);
    node->inner.reference = PPtr<Node>::FromInstanceID(14);

    // The order matters: the pass without write-back must run first, as the other replaces the ids
    // 10, 12 and 14 with 999.
    for (const bool writeBack : {false, true})
    {
        // A new functor for each pass, so that seen starts empty.
        RecordingFunctor functor;
        PPtrRemapTransfer transfer(kNoTransferOptions, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        node->VirtualTransfer(transfer);
        // The flags of every nested field have to be undone by the end of the object, or they
        // would leak into whatever is transferred next.
        EXPECT_EQ(transfer.GetCurrentMetaFlags(), 0u);
        if (!writeBack)
        {
            // The weak field sits between two flagged ones and still reports 0, so flags neither
            // carry over from strong nor arrive early from inner. The last entry holds both bits
            // given to inner.
            const std::vector<std::pair<int32_t, uint32_t>> expected = {
                {10, kStrongReferenceFlag}, {12, 0}, {14, kStrongReferenceFlag | kHideInEditorMask}};
            EXPECT_EQ(functor.seen, expected);
            EXPECT_EQ(node->strong.GetInstanceID(), 10);
            EXPECT_EQ(node->weak.GetInstanceID(), 12);
            EXPECT_EQ(node->inner.reference.GetInstanceID(), 14);
        }
        else
        {
            EXPECT_EQ(node->strong.GetInstanceID(), 999);
            EXPECT_EQ(node->weak.GetInstanceID(), 999);
            EXPECT_EQ(node->inner.reference.GetInstanceID(), 999);
        }
    }
}

// A field that marks itself strong from inside its own transfer.
struct SelfMarked
{
    PPtr<Node> reference;
    static const char* GetTypeString() { return "SelfMarked"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Has to come before the member's transfer, since the member takes the flags in force when
        // it is reached.
        transfer.AddMetaFlag(kStrongReferenceFlag);
        transfer.Transfer(reference, "reference");
    }
};

TEST_F(TransferUtilityTest, AddedMetaFlagsReachTheFieldsMembersOnly)
{
    RecordingFunctor functor;
    PPtrRemapTransfer transfer(kNoTransferOptions, false);
    transfer.SetGenerateIDFunctor(&functor);
    // Outside any field there is nothing to mark.
    transfer.AddMetaFlag(kStrongReferenceFlag);
    EXPECT_EQ(transfer.GetCurrentMetaFlags(), 0u);

    SelfMarked marked;
    marked.reference = PPtr<Node>::FromInstanceID(8);
    // Transferred straight after the marked field by the same transfer object; its flags of 0 show
    // that the added flag ended with that field.
    PPtr<Node> plain = PPtr<Node>::FromInstanceID(6);
    transfer.Transfer(marked, "marked");
    transfer.Transfer(plain, "plain");
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{8, kStrongReferenceFlag}, {6, 0}};
    EXPECT_EQ(functor.seen, expected);
}

TEST_F(TransferUtilityTest, WritesExactlyTheObjectsBytesAndReadsThemBack)
{
    Node* source = NewRegisteredObject<Node>();
    source->value = 77;
    // The object refers to itself, so the copy read back later should hold the source's id and not
    // its own: reading bytes does no remapping.
    source->strong = PPtr<Node>(source);
    // 4 + 3 × 12 + 4 + 256 = 300 bytes: two 256-byte blocks.
    source->payload.resize_filled(256, 0x5A);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Starts larger than needed and filled with 0xEE, so the checks on size and capacity show that
    // old contents are dropped and the array ends at exactly 300 bytes.
    bytes.resize_filled(1000, 0xEE);
    ScopedLogCapture capture;
    ASSERT_TRUE(WriteObjectToBytes(*source, bytes, 0));
    EXPECT_EQ(bytes.size(), 300u);
    EXPECT_EQ(bytes.capacity(), 300u);
    int32_t storedValue;
    // Compares with the native int32_t, so this also pins the byte order that options 0 gives.
    std::memcpy(&storedValue, bytes.data(), 4);
    EXPECT_EQ(storedValue, 77);

    Node* copy = NewRegisteredObject<Node>();
    ASSERT_TRUE(ReadObjectFromBytes(*copy, bytes, 0));
    EXPECT_EQ(copy->value, 77);
    EXPECT_EQ(copy->strong.GetInstanceID(), source->GetInstanceID());
    EXPECT_EQ(copy->payload.size(), 256u);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(TransferUtilityTest, ReadPastTheBytesIsReported)
{
    Node* source = NewRegisteredObject<Node>();
    // This object takes 4 + 3 × 12 + 4 + 64 = 108 bytes. Cutting 8 leaves 100, so the payload
    // still announces 64 elements while 56 remain.
    source->payload.resize_filled(64, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*source, bytes, 0));
    bytes.resize(bytes.size() - 8);

    Node* copy = NewRegisteredObject<Node>();
    ScopedLogCapture capture;
    EXPECT_FALSE(ReadObjectFromBytes(*copy, bytes, 0));
    EXPECT_EQ(capture.CountContaining("Error while reading serialized data."), 1u);

    // Fewer bytes read than held is not an error.
    bytes.resize_filled(bytes.size() + 100, 0);
    // Writing again replaces the padded contents with the full 108 bytes; the 16 zeros added after
    // it are the surplus that the read must accept.
    ASSERT_TRUE(WriteObjectToBytes(*source, bytes, 0));
    bytes.resize_filled(bytes.size() + 16, 0);
    // Drops the error logged by the truncated read, which would otherwise be counted below.
    capture.Clear();
    EXPECT_TRUE(ReadObjectFromBytes(*copy, bytes, 0));
    EXPECT_EQ(capture.CountContaining("Error while reading"), 0u);
}

TEST_F(TransferUtilityTest, CopySerializedStateCopiesWithinAClassOnly)
{
    Node* source = NewRegisteredObject<Node>();
    source->value = 5;
    // A reference is copied as the id it holds, so the destination ends up pointing at the source
    // and not at itself.
    source->weak = PPtr<Node>(source);
    Node* destination = NewRegisteredObject<Node>();
    ASSERT_TRUE(CopySerializedState(*source, *destination));
    EXPECT_EQ(destination->value, 5);
    EXPECT_EQ(destination->weak.GetInstanceID(), source->GetInstanceID());
    // After the fields arrive, the destination gets one consistency check and one awake call, in
    // the default mode.
    EXPECT_EQ(destination->consistencyChecks, 1);
    ASSERT_EQ(destination->awakeModes.size(), 1u);
    EXPECT_EQ(destination->awakeModes[0], kAwakeFromLoadDefault);

    // These objects report a layout that depends on the instance. Both have the same fields, so
    // the layout check passes and the copy goes ahead.
    Dependent* checkedSource = NewRegisteredObject<Dependent>();
    checkedSource->value = 9;
    Dependent* checkedDestination = NewRegisteredObject<Dependent>();
    EXPECT_TRUE(CopySerializedState(*checkedSource, *checkedDestination));
    EXPECT_EQ(checkedDestination->value, 9);

    Other* other = NewRegisteredObject<Other>();
    // Opened after the successful copies, so the single entry expected below can come from the
    // mismatch alone.
    ScopedLogCapture capture;
    EXPECT_FALSE(CopySerializedState(*source, *other));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Source and Destination Types do not match");
    EXPECT_EQ(other->awakes, 0);
    // Covers both uses of source, the copy that worked and the one refused: the consistency check
    // belongs to the destination.
    EXPECT_EQ(source->consistencyChecks, 0);
}
}
} // namespace TransferUtilityTests
