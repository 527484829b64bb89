// The physics settings' stored form: the version-13 bytes and type tree, the
// tolerant read of older versions and former names, the values clamped or
// refused on the way in, and a round trip.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace PhysicsManagerTransferTests
{
// Runs one manager's VirtualTransfer with different transfer objects to check what it writes, how
// it describes itself and what it accepts. The written bytes are compared with a layout built by
// hand, so a moved field or changed padding shows up as a difference. Older data is fed in as a
// small tree of named fields under a chosen version, and fields left out of it show what the
// manager falls back on. Reading is tested both with the exact layout and with the tolerant reader
// that matches by name.
std::vector<uint8_t> WriteManager(PhysicsManager& manager)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    manager.VirtualTransfer(writer);
    writer.CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void PutVector(StoredBytes& bytes, float x, float y, float z)
{
    bytes.Put(x).Put(y).Put(z);
}

// The defaults as the binary forms lay them out.
std::vector<uint8_t> DefaultBytes()
{
    // The fields follow the order of the type tree test below and come to 256 bytes in all. A new
    // field, or one that moves, has to be changed in both places.
    StoredBytes bytes;
    PutVector(bytes, 0.0f, -9.81f, 0.0f);
    // An empty material reference: a 32-bit file ID and a 64-bit object ID, 12 bytes together.
    bytes.Put<int32_t>(0).Put<int64_t>(0);
    bytes.Put(2.0f).Put(0.005f).Put(0.01f).Put<int32_t>(6).Put<int32_t>(1);
    // Three bools take 3 bytes, and Align4 adds one so that the float after them starts at byte
    // 48.
    bytes.Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(0).Align4();
    bytes.Put(0.1f).Put(0.2f).Put<int32_t>(1);
    // The row count comes before the rows, and both the count and the rows take 4 bytes each.
    bytes.Put<int32_t>(32);
    for (int i = 0; i < 32; ++i)
        bytes.Put<uint32_t>(0xFFFFFFFFu);
    // Four bools fill the word exactly, so the alignment adds nothing here.
    bytes.Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).Align4();
    PutVector(bytes, 0.0f, -9.81f, 0.0f);
    bytes.Put<int32_t>(0).Put<int32_t>(0);
    PutVector(bytes, 0.0f, 0.0f, 0.0f);
    PutVector(bytes, 250.0f, 250.0f, 250.0f);
    // After the two ints, two bools need 2 bytes of padding before the last float.
    bytes.Put<int32_t>(8).Put<int32_t>(0).Put<uint8_t>(0).Put<uint8_t>(1).Align4();
    bytes.Put(50.0f);
    return bytes.Bytes();
}

using StoredField = StoredScalarField;

// Reads just the named scalars under the given version, so a test lists only the fields it is
// about and sees how the missing ones are treated.
void ReadStored(PhysicsManager& manager, int16_t version, const std::vector<StoredField>& fields)
{
    ReadStoredScalars(manager, "PhysicsManager", version, fields);
}

class PhysicsManagerTransferTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The object model has to be up before an object can be made in it.
        ObjectModelTest::SetUp();
        m_Manager = NewRegisteredObject<PhysicsManager>();
    }
    // A new manager with default values for each test.
    PhysicsManager* m_Manager = nullptr;
};

TEST_F(PhysicsManagerTransferTest, TheDefaultsWriteTheVersionThirteenBytesAndReadBackUnchanged)
{
    const std::vector<uint8_t> stored = WriteManager(*m_Manager);
    EXPECT_EQ(stored, DefaultBytes());

    PhysicsManager* other = NewRegisteredObject<PhysicsManager>();
    // The changed fields run from the first to the last and cover a vector, an array element,
    // ints, bools and floats, so a slip in the middle would shift the later values.
    other->m_Gravity = Vector3f(1.0f, 2.0f, 3.0f);
    other->m_LayerCollisionMatrix[4] = 0x12345678u;
    other->m_WorldSubdivisions = 5;
    other->m_DefaultMaxAngularSpeed = 12.0f;
    other->m_ContactsGeneration = 0;
    other->m_AutoSyncTransforms = true;
    other->m_EnableUnifiedHeightmaps = false;
    const std::vector<uint8_t> changed = WriteManager(*other);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    for (uint8_t byte : changed)
        data.push_back(byte);
    BinaryReadTransfer reader(0, data.data(), data.size());
    m_Manager->VirtualTransfer(reader);
    // Writing again and comparing the bytes covers the fields that have no check of their own.
    EXPECT_EQ(WriteManager(*m_Manager), changed);
    // The stored rows replace the 32 default ones; appending them would give 64.
    EXPECT_EQ(m_Manager->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(m_Manager->m_LayerCollisionMatrix[4], 0x12345678u);
    EXPECT_FLOAT_EQ(m_Manager->m_Gravity.z, 3.0f);
}

TEST_F(PhysicsManagerTransferTest, TheTypeTreeNamesTheFieldsInOrderWithTheirTypesAlignmentAndFlags)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0, m_Manager, static_cast<int32_t>(sizeof(PhysicsManager)));
    m_Manager->VirtualTransfer(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "PhysicsManager");
    EXPECT_EQ(root.GetNode().m_Version, 13);
    // The order matters as much as the names, because the plain binary form stores no names and is
    // read by position.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_Gravity", "Vector3f"}, {"m_DefaultMaterial", "PPtr<PhysicMaterial>"}, {"m_BounceThreshold", "float"},
        {"m_SleepThreshold", "float"}, {"m_DefaultContactOffset", "float"}, {"m_DefaultSolverIterations", "int"},
        {"m_DefaultSolverVelocityIterations", "int"}, {"m_QueriesHitBackfaces", "bool"}, {"m_QueriesHitTriggers", "bool"},
        {"m_EnableAdaptiveForce", "bool"}, {"m_ClothInterCollisionDistance", "float"}, {"m_ClothInterCollisionStiffness", "float"},
        {"m_ContactsGeneration", "int"}, {"m_LayerCollisionMatrix", "vector"}, {"m_AutoSimulation", "bool"},
        {"m_AutoSyncTransforms", "bool"}, {"m_ReuseCollisionCallbacks", "bool"}, {"m_ClothInterCollisionSettingsToggle", "bool"},
        {"m_ClothGravity", "Vector3f"}, {"m_ContactPairsMode", "int"}, {"m_BroadphaseType", "int"}, {"m_WorldBounds", "AABB"},
        {"m_WorldSubdivisions", "int"}, {"m_FrictionType", "int"}, {"m_EnableEnhancedDeterminism", "bool"},
        {"m_EnableUnifiedHeightmaps", "bool"}, {"m_DefaultMaxAngularSpeed", "float"}};
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::string> aligned;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
    {
        fields.push_back({child.Name(), child.Type()});
        // Gathers the fields after which the stream is padded to 4 bytes, to compare with the list
        // at the end.
        if (child.GetNode().m_MetaFlag & StoredTreeBuilder::kAlignAfter)
            aligned.push_back(child.Name());
        if (std::string(child.Name()) == "m_LayerCollisionMatrix")
        {
            // Comparing with the mask itself, not just with non-zero, requires all of its bits to
            // be set.
            EXPECT_EQ(child.GetNode().m_MetaFlag & kHideInEditorMask, kHideInEditorMask);
            // The path goes from the vector to its array, then to the array's size, then to the
            // element type beside it.
            EXPECT_STREQ(child.Children().Children().Next().Type(), "unsigned int");
        }
        if (std::string(child.Name()) == "m_ClothInterCollisionSettingsToggle")
        {
            EXPECT_EQ(child.GetNode().m_MetaFlag & kNotAnimatableFlag, kNotAnimatableFlag);
        }
        if (std::string(child.Name()) == "m_DefaultMaterial")
        {
            EXPECT_STREQ(child.Children().Name(), "m_FileID");
            EXPECT_STREQ(child.Children().Next().Type(), "SInt64");
        }
    }
    EXPECT_EQ(fields, expected);
    // Two of these fields add no padding in practice: the contact generation ends at byte 60 and
    // the matrix at 192, both multiples of 4. DefaultBytes therefore has no Align4 after them.
    const std::vector<std::string> expectedAligned = {"m_EnableAdaptiveForce", "m_ContactsGeneration", "m_LayerCollisionMatrix",
                                                      "m_ClothInterCollisionSettingsToggle", "m_EnableUnifiedHeightmaps"};
    EXPECT_EQ(aligned, expectedAligned);
}

// One stored form and what must come of it. The name goes into the trace, so a failure in the
// shared loop can be told apart.
struct OlderDataCase
{
    const char* name;
    int16_t version;
    // Fields absent from this list are absent from the stored data, which is itself what several
    // cases test.
    std::vector<StoredField> fields;
    std::function<void(const PhysicsManager&)> check;
};

TEST_F(PhysicsManagerTransferTest, OlderVersionsAndFormerNamesReadIntoTheCurrentFields)
{
    // The rows sit on both sides of a version limit where there is one: 7 and 8 for auto sync, 12
    // and 13 for the spelling of the angular speed. Where an old and a current name are both
    // stored, their values differ to show which was read: version 12 stores 20 and 30 and must
    // give 20.
    const OlderDataCase cases[] = {
        {"solver iterations 0 load as 1 and 300 as 255", 13, {{"m_DefaultSolverIterations", "int", 0}, {"m_DefaultSolverVelocityIterations", "int", 300}},
         [](const PhysicsManager& m) {
             EXPECT_EQ(m.m_DefaultSolverIterations, 1);
             // Clamped into 1 to 255. Cutting 300 down to a byte would have given 44.
             EXPECT_EQ(m.m_DefaultSolverVelocityIterations, 255);
         }},
        {"version 10 takes angular speed 7 whatever follows", 10, {{"m_EnableUnifiedHeightmaps", "bool", 0}, {"m_DefaultMaxAngularSpeed", "float", 20}},
         [](const PhysicsManager& m) {
             // Neither the stored 20 nor the default 50 is used: data of this version gets a fixed
             // 7.
             EXPECT_FLOAT_EQ(m.m_DefaultMaxAngularSpeed, 7.0f);
             // Stored beside the speed and different from its default of true, so the rest of the
             // data is still read.
             EXPECT_FALSE(m.m_EnableUnifiedHeightmaps);
         }},
        {"version 7 without auto sync turns it on", 7, {}, [](const PhysicsManager& m) { EXPECT_TRUE(m.m_AutoSyncTransforms); }},
        {"version 8 without auto sync keeps it off", 8, {}, [](const PhysicsManager& m) { EXPECT_FALSE(m.m_AutoSyncTransforms); }},
        {"version 3 reads the contact generation from m_EnablePCM", 3, {{"m_EnablePCM", "bool", 0}, {"m_ContactsGeneration", "int", 1}},
         [](const PhysicsManager& m) { EXPECT_EQ(m.m_ContactsGeneration, 0); }},
        {"version 3 without m_EnablePCM counts it off", 3, {}, [](const PhysicsManager& m) { EXPECT_EQ(m.m_ContactsGeneration, 0); }},
        {"version 1 reads queries-hit-triggers as m_RaycastsHitTriggers", 1, {{"m_RaycastsHitTriggers", "bool", 0}},
         [](const PhysicsManager& m) { EXPECT_FALSE(m.m_QueriesHitTriggers); }},
        {"versions 11 and 12 read the misspelt angular speed", 12, {{"m_DefaultMaxAngluarSpeed", "float", 20}, {"m_DefaultMaxAngularSpeed", "float", 30}},
         [](const PhysicsManager& m) { EXPECT_FLOAT_EQ(m.m_DefaultMaxAngularSpeed, 20.0f); }},
        {"version 13 reads the correct spelling only", 13, {{"m_DefaultMaxAngluarSpeed", "float", 20}},
         [](const PhysicsManager& m) { EXPECT_FLOAT_EQ(m.m_DefaultMaxAngularSpeed, 50.0f); }},
        {"former names of the bounce threshold and solver counts", 13,
         {{"m_BounceTreshold", "float", 5}, {"m_SolverIterationCount", "int", 9}, {"m_SolverVelocityIterationCount", "int", 3}},
         [](const PhysicsManager& m) {
             EXPECT_FLOAT_EQ(m.m_BounceThreshold, 5.0f);
             // The stored 9 differs from the default 6, so a former name that was not recognised
             // would be noticed.
             EXPECT_EQ(m.m_DefaultSolverIterations, 9);
             EXPECT_EQ(m.m_DefaultSolverVelocityIterations, 3);
         }},
        {"the other former name of the velocity iterations", 13, {{"m_SolverVelocityIterations", "int", 4}},
         [](const PhysicsManager& m) { EXPECT_EQ(m.m_DefaultSolverVelocityIterations, 4); }},
    };
    for (const OlderDataCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager for each case, as a field missing from the data could otherwise still hold
        // what the case before had put there.
        PhysicsManager* manager = NewRegisteredObject<PhysicsManager>();
        ReadStored(*manager, c.version, c.fields);
        c.check(*manager);
    }
}

TEST_F(PhysicsManagerTransferTest, AStoredContactOffsetOfZeroIsRefusedAndTheDefaultKept)
{
    // Opened before the read, because the refusal is logged while the data is being read.
    ScopedLogCapture log;
    ReadStored(*m_Manager, 13, {{"m_DefaultContactOffset", "float", 0}});
    // The zero is dropped, not raised to some smallest value, so the manager keeps the offset it
    // had.
    EXPECT_FLOAT_EQ(m_Manager->GetDefaultContactOffset(), 0.01f);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "The default contact offset must be greater than zero");
}

TEST_F(PhysicsManagerTransferTest, AStoredMatrixOfAnotherLengthKeepsThirtyTwoRows)
{
    // One length below 32 and one above. Both passes read into the same manager, and the short one
    // goes first, while row 31 still has its default.
    for (const int32_t count : {3, 40})
    {
        SCOPED_TRACE(count);
        StoredTreeBuilder tree;
        StoredBytes bytes;
        tree.Open("Base", "PhysicsManager", false, 13);
        // The two Close calls end the array and then the vector, so Align applies to the vector as
        // a whole.
        tree.Open("m_LayerCollisionMatrix", "vector").OpenArray().Leaf("data", "unsigned int", 4).Close().Close().Align();
        tree.Close();
        // The element count is written as an int32 in front of the rows, as in DefaultBytes.
        bytes.Put(count);
        for (int32_t i = 0; i < count; ++i)
            bytes.Put<uint32_t>(7);
        StoredLayoutReader layout(tree, bytes);
        m_Manager->VirtualTransfer(layout.Reader());
        // An assertion that stops the test, since the checks below index up to row 31.
        ASSERT_EQ(m_Manager->m_LayerCollisionMatrix.size(), 32u);
        EXPECT_EQ(m_Manager->m_LayerCollisionMatrix[2], 7u);
        // With 3 stored rows, row 31 keeps its all-ones default. With 40, the first 32 are taken
        // and the last 8 dropped.
        EXPECT_EQ(m_Manager->m_LayerCollisionMatrix[31], count > 31 ? 7u : 0xFFFFFFFFu);
    }
}
} // namespace PhysicsManagerTransferTests
