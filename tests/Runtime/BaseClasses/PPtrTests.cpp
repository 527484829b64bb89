/*
 * Checks typed object references: how they resolve to a live object, and how they are written to
 * bytes and read back. Holder carries one reference held as an id and one raw pointer, and its
 * single Transfer serves both the writer and the reader. The tests use the in-memory and the
 * file-local form, then look at the bytes, the ids read back and the loads asked of the persistent
 * manager.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "tests/Support/FakePersistentManager.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gTargetType;
Type gOtherType;

class Target : public Object
{
public:
    Target(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gTargetType; }
    const Type* GetType() const override { return &gTargetType; }
};

class Other : public Object
{
public:
    Other(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gOtherType; }
    const Type* GetType() const override { return &gOtherType; }
};

// A holder with one reference of each form.
struct Holder
{
    PPtr<Target> reference;
    Target* direct = nullptr;

    // Both directions run through this one method, so the field order agrees: bytes 0 to 11 hold
    // reference and 12 to 23 hold direct.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(reference, "reference");
        TransferDirectPointer(transfer, direct);
    }
};

class CountingManager : public PersistentManager
{
public:
    Object* LoadObject(int32_t) override
    {
        ++loads;
        return nullptr;
    }
    int loads = 0;
};

class PPtrTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc target = MakeTypeRegistration(&gTargetType, Object::GetClassType(), "Target", "", 5100, sizeof(Target), false);
        target.init.factory = &ProduceObjectOfClass<Target>;
        RegisterRuntimeType(target);
        TypeRegistrationDesc other = MakeTypeRegistration(&gOtherType, Object::GetClassType(), "Other", "", 5101, sizeof(Other), false);
        other.init.factory = &ProduceObjectOfClass<Other>;
        RegisterRuntimeType(other);
    }

    dynamic_array<uint8_t> Write(Holder& holder, uint32_t options)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(options, bytes);
        holder.Transfer(writer);
        writer.CompleteWriting();
        return bytes;
    }
};

TEST_F(PPtrTest, NullAndDestroyedRuntimeTargetsNeverAskThePersistentManager)
{
    CountingManager counting;
    // counting lives only in this test, so the earlier manager is put back at the end.
    PersistentManager* previous = SetPersistentManager(&counting);
    EXPECT_EQ(PPtr<Target>().Resolve(), nullptr);
    Target* target = NewRegisteredObject<Target>();
    PPtr<Target> reference(target);
    EXPECT_EQ(reference.Resolve(), target);
    EXPECT_EQ(reference, PPtr<Target>::FromInstanceID(target->GetInstanceID()));
    DestroySingleObject(target);
    // The reference goes by id, so after the destruction it finds nothing instead of a dead
    // object.
    EXPECT_EQ(reference.Resolve(), nullptr);
    EXPECT_EQ(counting.loads, 0);
    SetPersistentManager(previous);
}

TEST_F(PPtrTest, WrongClassResolvesToNull)
{
    Other* other = NewRegisteredObject<Other>();
    // The id is live in both lines; the class asked for decides whether the object is returned.
    EXPECT_EQ(PPtr<Target>::FromInstanceID(other->GetInstanceID()).Resolve(), nullptr);
    EXPECT_EQ(PPtr<Object>::FromInstanceID(other->GetInstanceID()).Resolve(), other);
}

TEST_F(PPtrTest, InMemoryWritesInstanceIDAndZeroPathID)
{
    Target* target = NewRegisteredObject<Target>();
    Holder holder;
    holder.reference = PPtr<Target>(target);
    holder.direct = target;
    dynamic_array<uint8_t> bytes = Write(holder, 0);
    ASSERT_EQ(bytes.size(), 24u);
    int32_t fileID;
    int64_t pathID;
    // Each reference takes 4 + 8 = 12 bytes without padding, so the second starts at byte 12 and
    // its path id at 16. memcpy copes with the unaligned 8-byte value at byte 4.
    for (int field = 0; field < 2; ++field)
    {
        memcpy(&fileID, bytes.data() + field * 12, 4);
        memcpy(&pathID, bytes.data() + field * 12 + 4, 8);
        EXPECT_EQ(fileID, target->GetInstanceID());
        EXPECT_EQ(pathID, 0);
    }

    Holder copy;
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    copy.Transfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(copy.reference.GetInstanceID(), target->GetInstanceID());
    EXPECT_EQ(copy.direct, target);
}

TEST_F(PPtrTest, DirectPointerToAnotherClassReadsAsNull)
{
    Other* other = NewRegisteredObject<Other>();
    int32_t words[6] = {};
    // Words 0 and 3 are the two file ids (3 * 4 = byte 12); the zeros after each are its path id.
    words[0] = other->GetInstanceID();
    words[3] = other->GetInstanceID();
    Holder holder;
    BinaryReadTransfer reader(0, words, sizeof(words));
    holder.Transfer(reader);
    // A reference keeps the id and leaves the class check to Resolve, while the raw pointer has to
    // be checked as it is read.
    EXPECT_EQ(holder.reference.GetInstanceID(), other->GetInstanceID());
    EXPECT_EQ(holder.direct, nullptr);
}

TEST_F(PPtrTest, SerializedFileReferencesGoThroughThePersistentManager)
{
    FakePersistentManager files;
    const int32_t id = files.AddObject("level0", 7, &gTargetType);
    Holder holder;
    holder.reference = PPtr<Target>::FromInstanceID(id);
    dynamic_array<uint8_t> bytes = Write(holder, kUseFileLocalIdentifiers);
    int64_t pathID;
    memcpy(&pathID, bytes.data() + 4, 8);
    EXPECT_EQ(pathID, 7);

    Holder read;
    // The reader needs the option the writer had, since it decides whether the two numbers are an
    // instance id or a place in a file.
    BinaryReadTransfer reader(kUseFileLocalIdentifiers, bytes.data(), bytes.size());
    read.Transfer(reader);
    EXPECT_EQ(read.reference.GetInstanceID(), id);
    // Reading the direct pointer loads nothing for a null reference.
    EXPECT_EQ(read.direct, nullptr);
    // Reading the id alone loads nothing either; the one load comes with Resolve.
    EXPECT_TRUE(files.loadedLocalIdentifiers.empty());
    ASSERT_NE(read.reference.Resolve(), nullptr);
    EXPECT_EQ(files.loadedLocalIdentifiers.size(), 1u);
}

TEST_F(PPtrTest, TruncatedReferenceFailsClearlyAndReadsNull)
{
    // Six bytes hold the 4-byte file id but only two of the path id's eight. The earlier 99 must
    // give way to 0, not to an id built from the first four bytes.
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    Holder holder;
    holder.reference = PPtr<Target>::FromInstanceID(99);
    ScopedLogCapture capture;
    BinaryReadTransfer reader(0, bytes, sizeof(bytes));
    holder.Transfer(reader);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(holder.reference.GetInstanceID(), 0);
    EXPECT_GE(capture.CountContaining("is corrupted"), 1u);
}
}
