// An engine object read through its tolerant-read slot: the data written by
// its binary slot, the stored tree built by its tree slot.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

// Filled in by RegisterTestClasses. The class and its objects name their type by this address, so
// both getters must return it.
Type gTolerantProbeType;

class TolerantProbe : public NamedObject
{
public:
    TolerantProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType() { return &gTolerantProbeType; }
    const Type* GetType() const override { return &gTolerantProbeType; }
    DECLARE_OBJECT_TRANSFER();

    int32_t m_Level = 0;
    dynamic_array<float> m_Values{kMemSerialization};
    uint8_t m_Flag = 0;
};

// The binary data holds no names, so writing, tree building and reading must all go through this
// one order, with the base part first.
template <class TransferFunction>
void TolerantProbe::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Flag, "m_Flag");
    // The flag is a single byte, so the data is padded after it, and the tree has to record the
    // same padding.
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(TolerantProbe)

namespace
{
class SafeBinaryReadObjectSlotTest : public ObjectModelTest
{
protected:
    // Supplies the type's parent, size and factory, which must be in place before a test creates a
    // probe.
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gTolerantProbeType, NamedObject::GetClassType(), "TolerantProbe", "", 5302,
                                                         sizeof(TolerantProbe), false);
        desc.init.factory = &ProduceObjectOfClass<TolerantProbe>;
        RegisterRuntimeType(desc);
    }
};

TEST_F(SafeBinaryReadObjectSlotTest, TheSlotOpensBaseAndReadsTheBasePartFirst)
{
    TolerantProbe* probe = NewRegisteredObject<TolerantProbe>();
    probe->SetName("Probe");
    probe->m_Level = 7;
    for (int i = 0; i < 5; ++i)
        probe->m_Values.push_back(static_cast<float>(i) * 0.5f);
    probe->m_Flag = 1;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    {
        // The inner block ends the writer's life before the bytes are measured and read.
        BinaryWriteTransfer writer(0, bytes);
        probe->VirtualTransfer(writer);
    }
    TypeTree tree(kMemTypeTree);
    // The tree comes from the same object and transfer method as the bytes, so the two describe
    // one layout.
    TypeTreeBuildTransfer builder(tree, 0, probe, probe->GetType()->GetSize());
    probe->VirtualTransfer(builder);

    // A new object still has its defaults (level 0, no values, flag 0), so the values checked
    // below can only come from the read.
    TolerantProbe* copy = NewRegisteredObject<TolerantProbe>();
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, kMemSerialization).InitRead(&source, 0, bytes.size());
    // Starts after the setup, so that only messages logged from the read onwards are counted.
    ScopedLogCapture capture;
    copy->VirtualTransfer(reader);
    EXPECT_EQ(0u, capture.Count()) << "the stored root is \"Base\" of the same class";
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_STREQ("Probe", copy->GetName());
    EXPECT_EQ(7, copy->m_Level);
    ASSERT_EQ(5u, copy->m_Values.size());
    // The last of five values is 4 * 0.5 = 2.0, which shows that the whole array was read.
    EXPECT_EQ(2.0f, copy->m_Values[4]);
    EXPECT_EQ(1, copy->m_Flag);
    DestroySingleObject(probe);
    DestroySingleObject(copy);
}
} // namespace
