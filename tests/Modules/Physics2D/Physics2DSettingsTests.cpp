// The 2D physics settings: a fresh object's defaults, the clamps applied on
// load, the push into the library's tunables and the job system, the
// tolerant read of older data and former names, the layer matrix and the
// gravity a load hands to live scenes.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Jobs/Physics2DResultMerge.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace Physics2DSettingsTests
{
using StoredField2D = StoredScalarField;

// Puts one settings object through the ways its values can change: direct edits followed by the
// consistency check, reads of stored fields under a given version, a binary round trip and the
// final awake step. The results are then looked up in the object, in the library's global
// settings, in the job system's flag, in the type tree or in the gravity of live worlds. Stored
// reads go through a helper that supplies the type name, so a case lists just a version and the
// fields present. Since several targets are process-wide, the fixture resets them after each test.
void ReadStored(Physics2DSettings& settings, int16_t version, const std::vector<StoredField2D>& fields)
{
    ReadStoredScalars(settings, "Physics2DSettings", version, fields);
}

// Holds a settings object at its defaults that is not yet the current manager; a test that needs
// it in the manager slot puts it there itself.
class Physics2DSettingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Settings = NewRegisteredObject<Physics2DSettings>();
        m_Settings->Reset();
    }
    void TearDown() override
    {
        // The slot, the library settings and the job options are global and would carry over into
        // the next test. They are put back before the base class takes the object model down.
        SetManagerAtIndex(kManagerPhysics2DSettings, nullptr);
        r2ResetSettings();
        ResetPhysics2DJobOptions();
        ObjectModelTest::TearDown();
    }
    Physics2DSettings* m_Settings = nullptr;
};

TEST_F(Physics2DSettingsTest, AFreshObjectHoldsTheDefaultsAndEveryLayerPairCollides)
{
    const Physics2DSettings& s = *m_Settings;
    EXPECT_FLOAT_EQ(s.m_Gravity.x, 0.0f);
    EXPECT_FLOAT_EQ(s.m_Gravity.y, -9.81f);
    EXPECT_EQ(s.m_VelocityIterations, 8);
    EXPECT_EQ(s.m_PositionIterations, 3);
    EXPECT_FLOAT_EQ(s.m_MaxRotationSpeed, 360.0f);
    EXPECT_FLOAT_EQ(s.m_DefaultContactOffset, 0.01f);
    EXPECT_EQ(s.m_JobOptions.m_NewContactsPerJob, 30);
    EXPECT_EQ(s.m_JobOptions.m_ClearFlagsPerJob, 200);
    EXPECT_EQ(s.m_JobOptions.m_IslandSolverContactCostScale, 10);
    EXPECT_FALSE(s.m_JobOptions.useMultithreading);
    EXPECT_TRUE(s.m_CallbacksOnDisable);
    // Off on a fresh object, whereas data of version 3 that lacks the field turns it on, as the
    // older data test shows.
    EXPECT_FALSE(s.m_AutoSyncTransforms);
    ASSERT_EQ(s.m_LayerCollisionMatrix.size(), 32u);
    // Each of the 32 entries is a row of 32 bits, one per other layer, so all bits set means that
    // no pair is ignored.
    for (uint32_t entry : s.m_LayerCollisionMatrix)
        EXPECT_EQ(entry, 0xFFFFFFFFu);
}

TEST_F(Physics2DSettingsTest, TheConsistencyCheckClampsEveryFieldAndGivesNonFiniteValuesTheirDefaults)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // One row of the table: set spoils some fields of a freshly reset object, check looks at them
    // after the consistency check has run.
    struct Case
    {
        const char* name;
        std::function<void(Physics2DSettings&)> set;
        std::function<void(const Physics2DSettings&)> check;
    };
    // The ranges pinned here are 1 to 1000 for iterations, 1 to 1000000 for job counts, and 0.0001
    // to 1e6 for floats, except that the contact offset stops at 1.
    const Case cases[] = {
        {"iterations 0 and -5 become 1", [](Physics2DSettings& s) { s.m_VelocityIterations = 0, s.m_PositionIterations = -5; },
         [](const Physics2DSettings& s) { EXPECT_EQ(s.m_VelocityIterations, 1); EXPECT_EQ(s.m_PositionIterations, 1); }},
        {"iterations past 1000 stop there", [](Physics2DSettings& s) { s.m_VelocityIterations = 2147483647; },
         [](const Physics2DSettings& s) { EXPECT_EQ(s.m_VelocityIterations, 1000); }},
        {"contact offset 5 becomes 1 and 0 becomes 0.0001", [](Physics2DSettings& s) { s.m_DefaultContactOffset = 5.0f, s.m_TimeToSleep = 0.0f; },
         [](const Physics2DSettings& s) { EXPECT_FLOAT_EQ(s.m_DefaultContactOffset, 1.0f); EXPECT_FLOAT_EQ(s.m_TimeToSleep, 0.0001f); }},
        {"contact offset 0 becomes 0.0001", [](Physics2DSettings& s) { s.m_DefaultContactOffset = 0.0f; },
         [](const Physics2DSettings& s) { EXPECT_FLOAT_EQ(s.m_DefaultContactOffset, 0.0001f); }},
        {"other floats stop at 1e6", [](Physics2DSettings& s) { s.m_MaxTranslationSpeed = 5e7f; },
         [](const Physics2DSettings& s) { EXPECT_FLOAT_EQ(s.m_MaxTranslationSpeed, 1e6f); }},
        {"job counts 0 and 2000000 become 1 and 1000000",
         [](Physics2DSettings& s) { s.m_JobOptions.m_InterpolationPosesPerJob = 0, s.m_JobOptions.m_IslandSolverContactsPerJob = 2000000; },
         [](const Physics2DSettings& s) {
             EXPECT_EQ(s.m_JobOptions.m_InterpolationPosesPerJob, 1); EXPECT_EQ(s.m_JobOptions.m_IslandSolverContactsPerJob, 1000000);
         }},
        {"non-finite floats and gravity take their defaults",
         [](Physics2DSettings& s) { s.m_BaumgarteScale = kNaN, s.m_DefaultContactOffset = kInf, s.m_Gravity = Vector2f(kNaN, 3.0f); },
         [](const Physics2DSettings& s) {
             // An infinite offset ends at its default 0.01, not at the upper limit 1, so a value
             // that is not finite is replaced rather than clamped.
             EXPECT_FLOAT_EQ(s.m_BaumgarteScale, 0.2f); EXPECT_FLOAT_EQ(s.m_DefaultContactOffset, 0.01f);
             // One bad component discards the whole vector: (NaN, 3) becomes (0, -9.81), although
             // 3 alone was a usable number.
             EXPECT_FLOAT_EQ(s.m_Gravity.x, 0.0f); EXPECT_FLOAT_EQ(s.m_Gravity.y, -9.81f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without the reset, fields spoiled by one case would still hold their clamped values in
        // the next.
        m_Settings->Reset();
        c.set(*m_Settings);
        m_Settings->CheckConsistency();
        c.check(*m_Settings);
    }
}

TEST_F(Physics2DSettingsTest, ThePushConvertsDegreesAndCopiesTheWholeJobRecordToTheLibraryAndItsHeadToTheJobSystem)
{
    // Starts the library from its own defaults, so an earlier push cannot satisfy the checks
    // below.
    r2ResetSettings();
    m_Settings->m_JobOptions.useConsistencySorting = 1;
    m_Settings->m_JobOptions.m_IslandSolverContactsPerJob = 77;
    m_Settings->m_MaxAngularCorrection = 90.0f;
    m_Settings->PushTunables();
    const r2Settings& library = r2GetSettings();
    // The settings hold degrees, the library radians: the default 360 becomes 2 pi, and its square
    // is stored beside it. Likewise 90 degrees becomes 1.5707963, and the sleep tolerance arrives
    // as 0.0349, which is 2 degrees.
    EXPECT_FLOAT_EQ(library.maxRotation, 6.2831855f);
    EXPECT_NEAR(library.maxRotationSquared, 39.47842f, 1e-4f);
    EXPECT_FLOAT_EQ(library.maxAngularCorrection, 1.5707963f);
    EXPECT_FLOAT_EQ(library.maxTranslationSquared, 10000.0f);
    EXPECT_FLOAT_EQ(library.angularSleepTolerance, 0.03490659f);
    // The changed count 77 and the untouched default 30 both arrive, so the record is copied
    // beyond its first fields.
    EXPECT_EQ(library.jobOptions.m_IslandSolverContactsPerJob, 77);
    EXPECT_EQ(library.jobOptions.m_NewContactsPerJob, 30);
    // Read through the job system's own getter, not through the library's copy, to show that the
    // push reaches both places.
    EXPECT_TRUE(GetPhysics2DUseConsistencySorting());
}

// One stored object: the version it claims and the fields it contains. A field left out of the
// list is missing from the data, so the load must choose its value.
struct OlderDataCase
{
    const char* name;
    int16_t version;
    std::vector<StoredField2D> fields;
    std::function<void(const Physics2DSettings&)> check;
};

TEST_F(Physics2DSettingsTest, OlderVersionsAndFormerNamesLoadIntoTheCurrentFieldsAndAreClamped)
{
    // For auto sync the version matters just when the field is missing: version 3 gives true,
    // version 4 keeps the false from the reset. A stored value wins even under version 3.
    const OlderDataCase cases[] = {
        {"version 3 without auto sync turns it on", 3, {}, [](const Physics2DSettings& s) { EXPECT_TRUE(s.m_AutoSyncTransforms); }},
        {"version 3 with auto sync stored keeps the stored value", 3, {{"m_AutoSyncTransforms", "bool", 0}},
         [](const Physics2DSettings& s) { EXPECT_FALSE(s.m_AutoSyncTransforms); }},
        {"version 4 without auto sync keeps it off", 4, {}, [](const Physics2DSettings& s) { EXPECT_FALSE(s.m_AutoSyncTransforms); }},
        {"former names fill the queries flags and the contact offset", 3,
         {{"m_RaycastsHitTriggers", "bool", 0}, {"m_RaycastsStartInColliders", "bool", 0}, {"m_MinPenetrationForPenalty", "float", 0.05}},
         [](const Physics2DSettings& s) {
             EXPECT_FALSE(s.m_QueriesHitTriggers); EXPECT_FALSE(s.m_QueriesStartInColliders);
             EXPECT_FLOAT_EQ(s.m_DefaultContactOffset, 0.05f);
         }},
        {"stored iterations 0 and a huge count load clamped", 4, {{"m_VelocityIterations", "int", 0}, {"m_PositionIterations", "int", 2147483647}},
         [](const Physics2DSettings& s) { EXPECT_EQ(s.m_VelocityIterations, 1); EXPECT_EQ(s.m_PositionIterations, 1000); }},
        {"missing fields keep their values and the matrix gets 32 entries", 4, {{"m_TimeToSleep", "float", 2.0}},
         [](const Physics2DSettings& s) {
             EXPECT_FLOAT_EQ(s.m_TimeToSleep, 2.0f); EXPECT_EQ(s.m_VelocityIterations, 8);
             EXPECT_EQ(s.m_LayerCollisionMatrix.size(), 32u);
         }},
    };
    for (const OlderDataCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings->Reset();
        // Emptied after the reset, so the 32 entries expected in the last case must come from the
        // load and not from the defaults.
        m_Settings->m_LayerCollisionMatrix.clear();
        ReadStored(*m_Settings, c.version, c.fields);
        // A load is the read followed by this call, and the cases check the state after both.
        // Clamped values are therefore expected here, not straight after the read.
        m_Settings->AwakeFromLoad(0);
        c.check(*m_Settings);
    }
}

TEST_F(Physics2DSettingsTest, AShortStoredMatrixGrowsToThirtyTwoEntriesThatCollideAndRoundTrips)
{
    m_Settings->m_LayerCollisionMatrix.resize(3);
    // 0x5 has bits 0 and 2 set, so the row of layer 2 collides with layers 0 and 2 alone. A row
    // that differs from the default shows that stored entries survive the growth.
    m_Settings->m_LayerCollisionMatrix[2] = 0x5u;
    m_Settings->m_JobOptions.useMultithreading = 1;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    m_Settings->VirtualTransfer(writer);
    // The writing is completed before the reader below takes the buffer's address and size.
    writer.CompleteWriting();

    Physics2DSettings* loaded = NewRegisteredObject<Physics2DSettings>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    loaded->VirtualTransfer(reader);
    // No awake call has been made on this object, so the matrix already has its full size after
    // the transfer. Entry 2 keeps its stored bits; entry 3, cut off by the resize, comes back with
    // all bits set.
    ASSERT_EQ(loaded->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(loaded->m_LayerCollisionMatrix[2], 0x5u);
    EXPECT_EQ(loaded->m_LayerCollisionMatrix[3], 0xFFFFFFFFu);
    EXPECT_EQ(loaded->m_JobOptions.useMultithreading, 1);
    EXPECT_EQ(loaded->m_JobOptions.m_NewContactsPerJob, 30);
}

TEST_F(Physics2DSettingsTest, TheTypeTreeNamesTheVersionFourFieldsInOrderWithTheirFlags)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0, m_Settings, static_cast<int32_t>(sizeof(Physics2DSettings)));
    m_Settings->VirtualTransfer(builder);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 4);
    std::vector<std::string> names;
    // Walks the direct children of the root alone, so the fields inside the job options do not
    // appear among the names.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        names.push_back(child.Name());
        const std::string name = child.Name();
        const uint32_t flags = child.GetNode().m_MetaFlag;
        if (name == "m_Gravity")
        {
            // Comparing the masked flags with the mask itself asks for all its bits while allowing
            // further flags on the field.
            EXPECT_EQ(flags & kMathValueFlag, kMathValueFlag);
        }
        if (name == "m_JobOptions")
        {
            EXPECT_EQ(flags & kNotAnimatableFlag, kNotAnimatableFlag);
            // The job options carry a version of their own, separate from the 4 of the root.
            EXPECT_EQ(child.GetNode().m_Version, 2);
            EXPECT_STREQ(child.Children().Type(), "bool");
        }
        if (name == "m_LayerCollisionMatrix")
        {
            EXPECT_EQ(flags & kHideInEditorMask, kHideInEditorMask);
        }
    }
    const std::vector<std::string> expected = {"m_Gravity", "m_DefaultMaterial", "m_VelocityIterations", "m_PositionIterations",
                                               "m_VelocityThreshold", "m_MaxLinearCorrection", "m_MaxAngularCorrection",
                                               "m_MaxTranslationSpeed", "m_MaxRotationSpeed", "m_BaumgarteScale",
                                               "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep", "m_LinearSleepTolerance",
                                               "m_AngularSleepTolerance", "m_DefaultContactOffset", "m_JobOptions", "m_AutoSimulation",
                                               "m_QueriesHitTriggers", "m_QueriesStartInColliders", "m_CallbacksOnDisable",
                                               "m_ReuseCollisionCallbacks", "m_AutoSyncTransforms", "m_LayerCollisionMatrix"};
    // Compares length and order too, so a missing, extra or swapped field fails. It also proves
    // that the three named branches above were really entered.
    EXPECT_EQ(names, expected);
}

TEST_F(Physics2DSettingsTest, IgnoreLayerCollisionReadsOneBitOfOneEntryAndRefusesLayersOutsideTheRange)
{
    // Clears bit 5 in row 3 and leaves bit 3 in row 5 set. The lookup takes the row from its first
    // argument and does not mirror, so (3, 5) is ignored while (5, 3) still collides.
    m_Settings->m_LayerCollisionMatrix[3] &= ~(1u << 5);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(3, 4));
    EXPECT_FALSE(m_Settings->LayersCollideQuietly(3, 5));
    EXPECT_TRUE(m_Settings->LayersCollideQuietly(5, 3));
    // One layer just past the top as first argument, one below zero as second, so both arguments
    // and both ends of the range are tried.
    for (const auto& [layer1, layer2] : {std::pair{32, 0}, std::pair{0, -1}})
    {
        ScopedLogCapture capture;
        // Outside the range both forms agree that the pair collides: the quiet one returns true,
        // the other reports not ignored but logs one error.
        EXPECT_TRUE(m_Settings->LayersCollideQuietly(layer1, layer2));
        EXPECT_EQ(capture.Count(), 0u) << "the quiet form logs nothing";
        EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(layer1, layer2));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
    }
}

TEST_F(Physics2DSettingsTest, ALoadedGravityReachesEveryLiveSceneAndWakesBodiesThatFeelIt)
{
    PhysicsScene2D first(kMemPhysics2D, 1), second(kMemPhysics2D, 2);
    first.CreateWorld();
    second.CreateWorld();
    // With no settings in the manager slot a new world has zero gravity, so the values checked
    // later must come from the load.
    EXPECT_FLOAT_EQ(first.GetWorld()->GetGravity().y, 0.0f);
    r2BodyDef def;
    def.type = r2_dynamicBody;
    // Both bodies start asleep; the scale set to 0 before the second creation is the difference
    // between them.
    def.awake = false;
    r2Body* feels = first.GetWorld()->CreateBody(&def);
    def.gravityScale = 0.0f;
    r2Body* floats = first.GetWorld()->CreateBody(&def);

    m_Settings->m_Gravity = Vector2f(1.0f, -3.0f);
    // The object is still not in the manager slot, yet its load reaches both scenes. It wakes the
    // body that gravity acts on and leaves the one with scale 0 and the ground body asleep.
    m_Settings->AwakeFromLoad(0);
    for (PhysicsScene2D* scene : {&first, &second})
    {
        EXPECT_FLOAT_EQ(scene->GetWorld()->GetGravity().x, 1.0f);
        EXPECT_FLOAT_EQ(scene->GetWorld()->GetGravity().y, -3.0f);
    }
    EXPECT_TRUE(feels->IsAwake());
    EXPECT_FALSE(floats->IsAwake());
    EXPECT_FALSE(first.GetGroundBody()->IsAwake());

    // A world created after the load takes its gravity from the settings in the slot, so they must
    // be installed before the third world is made.
    SetManagerAtIndex(kManagerPhysics2DSettings, m_Settings);
    PhysicsScene2D third(kMemPhysics2D, 3);
    third.CreateWorld();
    EXPECT_FLOAT_EQ(third.GetWorld()->GetGravity().y, -3.0f);
}
} // namespace Physics2DSettingsTests
