// The shape module's settings: defaults, the limits every transfer applies,
// the references the remapper visits and the upgrades of older stored data.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/Modules/ShapeMatrix.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "tests/Modules/ParticleSystem/Modules/ShapeSamplingSupport.h"
#include "tests/Modules/ParticleSystem/ParticleTransferSupport.h"

namespace ShapeModuleTests
{
using namespace ParticleTransferSupport;
using namespace ShapeSamplingSupport;

// A test further down that leaves a field unset gets the value listed here, for example a radius
// of 1 in a random mode, so a changed default also moves expected numbers in the bounds and
// sampler tests.
TEST(ShapeModuleTest, AFreshModuleIsAnEnabledConeWithTheDefaults)
{
    ShapeModule shape(kMemParticles);
    EXPECT_TRUE(shape.GetEnabled());
    EXPECT_EQ(shape.type, kShapeCone);
    EXPECT_EQ(shape.radius.value, 1.0f);
    EXPECT_EQ(shape.radius.mode, kShapeModeRandom);
    EXPECT_EQ(shape.radius.speed.GetScalar(), 1.0f);
    EXPECT_EQ(shape.angle, 25.0f);
    EXPECT_EQ(shape.length, 5.0f);
    EXPECT_EQ(shape.radiusThickness, 1.0f);
    EXPECT_EQ(shape.donutRadius, 0.2f);
    EXPECT_EQ(shape.arc.value, 360.0f);
    EXPECT_EQ(shape.m_Scale, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(shape.m_UseMeshColors);
    EXPECT_EQ(shape.m_TextureClipChannel, 3);
    EXPECT_TRUE(shape.m_TextureColorAffectsParticles);
    EXPECT_TRUE(shape.m_TextureAlphaAffectsParticles);
}

// Each row puts one field outside its range and expects the same corrected value on two paths: in
// the module that was written and in a second module that read the bytes.
TEST(ShapeModuleTest, WritingAndReadingApplyEveryRange)
{
    struct Case
    {
        const char* name;
        std::function<void(ShapeModule&)> store;
        std::function<float(const ShapeModule&)> read;
        float stored;
        float expected;
    };
    // A value past a limit lands on that limit: type 25 becomes 20 and arc 400 becomes 360. The
    // radius stops at 0.0001 instead of 0. Not-a-number has to end up as a real number too, 0 for
    // the angle and 0.0001 for the radius; one that survived would fail, since it compares unequal
    // to everything.
    const std::vector<Case> cases = {
        {"type above", [](ShapeModule& s) { s.type = 25; }, [](const ShapeModule& s) { return float(s.type); }, 25.0f, 20.0f},
        {"type below", [](ShapeModule& s) { s.type = -3; }, [](const ShapeModule& s) { return float(s.type); }, -3.0f, 0.0f},
        {"angle", [](ShapeModule& s) { s.angle = 120.0f; }, [](const ShapeModule& s) { return s.angle; }, 120.0f, 90.0f},
        {"angle not a number", [](ShapeModule& s) { s.angle = NAN; }, [](const ShapeModule& s) { return s.angle; }, NAN, 0.0f},
        {"radius not a number", [](ShapeModule& s) { s.radius.value = NAN; }, [](const ShapeModule& s) { return s.radius.value; }, NAN,
         0.0001f},
        {"length", [](ShapeModule& s) { s.length = -1.0f; }, [](const ShapeModule& s) { return s.length; }, -1.0f, 0.0f},
        {"radius", [](ShapeModule& s) { s.radius.value = 0.0f; }, [](const ShapeModule& s) { return s.radius.value; }, 0.0f, 0.0001f},
        {"arc", [](ShapeModule& s) { s.arc.value = 400.0f; }, [](const ShapeModule& s) { return s.arc.value; }, 400.0f, 360.0f},
        {"thickness", [](ShapeModule& s) { s.radiusThickness = 2.0f; }, [](const ShapeModule& s) { return s.radiusThickness; }, 2.0f,
         1.0f},
        {"box thickness", [](ShapeModule& s) { s.boxThickness.z = -1.0f; }, [](const ShapeModule& s) { return s.boxThickness.z; },
         -1.0f, 0.0f},
        {"mode", [](ShapeModule& s) { s.arc.mode = 7; }, [](const ShapeModule& s) { return float(s.arc.mode); }, 7.0f, 3.0f},
        {"spread", [](ShapeModule& s) { s.radius.spread = 1.5f; }, [](const ShapeModule& s) { return s.radius.spread; }, 1.5f, 1.0f},
        {"donut", [](ShapeModule& s) { s.donutRadius = 0.0f; }, [](const ShapeModule& s) { return s.donutRadius; }, 0.0f, 0.0001f},
        {"uv channel", [](ShapeModule& s) { s.m_TextureUVChannel = 9; }, [](const ShapeModule& s) { return float(s.m_TextureUVChannel); },
         9.0f, 7.0f},
        {"spherical", [](ShapeModule& s) { s.sphericalDirectionAmount = -0.5f; },
         [](const ShapeModule& s) { return s.sphericalDirectionAmount; }, -0.5f, 0.0f},
        {"position amount", [](ShapeModule& s) { s.randomPositionAmount = -2.0f; },
         [](const ShapeModule& s) { return s.randomPositionAmount; }, -2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeModule written(kMemParticles);
        c.store(written);
        const dynamic_array<uint8_t> bytes = WriteBinary(written, "ShapeModule");
        // Writing is not read-only: the transfer corrects the fields of the very module it stores.
        EXPECT_EQ(c.read(written), c.expected);

        // The reader cannot count on corrected bytes, because the writer stores the raw value, as
        // the next test shows for the angle. It has to apply the range itself.
        ShapeModule read(kMemParticles);
        ReadBinary(read, bytes, "ShapeModule");
        EXPECT_EQ(c.read(read), c.expected);
    }
}

// The transfer stores the field first and limits it afterwards, so 120 goes into the bytes while
// 90 stays in the module. Limiting before the transfer would change the stored data.
TEST(ShapeModuleTest, WritingAnOutOfRangeAngleStoresItAsItWas)
{
    ShapeModule shape(kMemParticles);
    shape.angle = 120.0f;
    const dynamic_array<uint8_t> bytes = WriteBinary(shape, "ShapeModule");
    EXPECT_EQ(shape.angle, 90.0f);
    // enabled, three padding bytes, type, then angle.
    float stored = 0.0f;
    // One byte, three of padding and a four-byte type put the angle at offset 8. Copying the bytes
    // out avoids reading a float through a byte pointer.
    memcpy(&stored, bytes.data() + 8, sizeof(stored));
    EXPECT_EQ(stored, 120.0f);
}

// The mesh spawn setting is stored with the mode, spread and speed that radius and arc have, but
// without their leading value. Names are compared in order, so adding, dropping or moving a child
// field fails here.
TEST(ShapeModuleTest, TheMeshSpawnOrderStoresNoValue)
{
    ShapeModule shape(kMemParticles);
    TypeTree tree(kMemTypeTree);
    // The tree is filled by running the module's own transfer, so it lists the fields under the
    // names and in the order that the transfer visits them.
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(shape, "ShapeModule");
    // Looks only at the direct fields of the root. A parent name that does not occur gives an
    // empty list, which then fails the comparison.
    auto childNames = [&](const char* parent) {
        std::vector<std::string> names;
        for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
            if (std::string(field.Name()) == parent)
                for (TypeTreeIterator child = field.Children(); !child.IsNull(); child = child.Next())
                    names.push_back(child.Name());
        return names;
    };
    EXPECT_EQ(childNames("m_MeshSpawn"), (std::vector<std::string>{"mode", "spread", "speed"}));
    EXPECT_EQ(childNames("radius"), (std::vector<std::string>{"value", "mode", "spread", "speed"}));
    EXPECT_EQ(childNames("arc"), (std::vector<std::string>{"value", "mode", "spread", "speed"}));
}

// Keeps each ID in the order it is asked for and answers with the ID plus 100. The offset makes
// the write-back visible, and a reference visited twice would show up in the list as, say, 101.
class RecordingRemap : public GenerateIDFunctor
{
public:
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID + 100;
    }
    std::vector<int32_t> seen;
};

TEST(ShapeModuleTest, TheRemapperVisitsTheSixReferencesInOrderAndAppliesTheRanges)
{
    ShapeModule shape(kMemParticles);
    // The IDs count up in the expected visiting order, so the recorded list can be compared with 1
    // to 6 directly.
    shape.m_Mesh.instanceID = 1;
    shape.m_MeshRenderer.instanceID = 2;
    shape.m_SkinnedMeshRenderer.instanceID = 3;
    shape.m_Sprite.instanceID = 4;
    shape.m_SpriteRenderer.instanceID = 5;
    shape.m_Texture.instanceID = 6;
    // Remapping goes through the module's transfer as well, so these four values out of range must
    // come back limited although nothing is written or read.
    shape.angle = 120.0f;
    shape.radius.value = -1.0f;
    shape.arc.spread = 3.0f;
    shape.m_MeshSpawn.mode = -2;
    RecordingRemap remap;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remap);
    transfer.TransferRoot(shape, "ShapeModule");
    EXPECT_EQ(remap.seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // The mapped ID replaces the old one in the reference itself: 1 becomes 101 and 6 becomes 106.
    EXPECT_EQ(shape.m_Mesh.instanceID, 101);
    EXPECT_EQ(shape.m_Texture.instanceID, 106);
    EXPECT_EQ(shape.angle, 90.0f);
    EXPECT_EQ(shape.radius.value, 0.0001f);
    EXPECT_EQ(shape.arc.spread, 1.0f);
    EXPECT_EQ(shape.m_MeshSpawn.mode, 0);
}

// A module of an older layout: the type and whichever named fields it held.
struct OldShapeData
{
    // The old data carries the type name of the real module, the same name under which the test
    // reads it.
    static const char* GetTypeString() { return "ShapeModule"; }

    int32_t type = kShapeCone;
    // Name and value of each plain float, stored in list order. The names are bare pointers, so
    // they must outlive the object; the string literals used below do.
    std::vector<std::pair<const char*, float>> floats;
    // The two flags leave a field out of the stored layout altogether. That differs from storing a
    // default, because an upgrade may depend on whether the field was present.
    bool hasScale = false;
    Vector3f scale;
    bool hasRandomDirection = false;
    bool randomDirection = false;

    // The order of the calls is the stored layout. The bool is followed by an alignment step so
    // that the type starts on a four-byte boundary.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        for (auto& field : floats)
            transfer.Transfer(field.second, field.first);
        if (hasScale)
            transfer.Transfer(scale, "m_Scale");
        if (hasRandomDirection)
        {
            transfer.Transfer(randomDirection, "randomDirection");
            transfer.Align();
        }
    }
};

// Each case stores a small old layout under an old version number, reads it into a current module
// and checks what the upgrade made of it.
TEST(ShapeModuleTest, OlderDataIsUpgradedOnRead)
{
    struct Case
    {
        const char* name;
        int16_t version;
        OldShapeData data;
        std::function<void(const ShapeModule&)> check;
    };
    OldShapeData shell;
    shell.type = kShapeConeShell;
    // The stored thickness is 1 on purpose: the expected 0 can then come only from turning the
    // shell type into a plain cone with an empty inside.
    shell.floats = {{"radiusThickness", 1.0f}};
    OldShapeData boxWithoutX;
    boxWithoutX.type = kShapeBox;
    // Only one of the three box sizes is stored. The axes without one must become 1, giving (1, 2,
    // 1).
    boxWithoutX.floats = {{"boxY", 2.0f}};
    OldShapeData boxWithScale;
    boxWithScale.type = kShapeBox;
    boxWithScale.hasScale = true;
    // A box size wins over a stored scale: with boxX at 3 the result is (3, 1, 1), and none of the
    // sevens remain.
    boxWithScale.scale = Vector3f(7.0f, 7.0f, 7.0f);
    boxWithScale.floats = {{"boxX", 3.0f}};
    OldShapeData mesh;
    mesh.type = kShapeMeshRenderer;
    // The single old mesh scale spreads to all three axes.
    mesh.floats = {{"m_MeshScale", 2.5f}};
    OldShapeData plainRadius;
    plainRadius.type = kShapeCircle;
    // Here the radius is one float instead of a group with value, mode, spread and speed. It must
    // still reach the value field and be raised from 0 to 0.0001.
    plainRadius.floats = {{"radius", 0.0f}};
    OldShapeData randomDirection;
    randomDirection.hasRandomDirection = true;
    // The old on/off switch becomes an amount, with true read as 1.
    randomDirection.randomDirection = true;
    const std::vector<Case> cases = {
        {"cone shell", 4, shell,
         [](const ShapeModule& s) {
             EXPECT_EQ(s.type, kShapeCone);
             EXPECT_EQ(s.radiusThickness, 0.0f);
         }},
        {"box without boxX", 4, boxWithoutX, [](const ShapeModule& s) { EXPECT_EQ(s.m_Scale, Vector3f(1.0f, 2.0f, 1.0f)); }},
        {"boxX over m_Scale", 4, boxWithScale, [](const ShapeModule& s) { EXPECT_EQ(s.m_Scale, Vector3f(3.0f, 1.0f, 1.0f)); }},
        {"mesh scale", 4, mesh, [](const ShapeModule& s) { EXPECT_EQ(s.m_Scale, Vector3f(2.5f, 2.5f, 2.5f)); }},
        {"plain radius", 3, plainRadius,
         [](const ShapeModule& s) {
             EXPECT_EQ(s.radius.value, 0.0001f);
             EXPECT_EQ(s.arc.value, 360.0f);
             EXPECT_EQ(s.arc.mode, kShapeModeRandom);
         }},
        {"random direction", 2, randomDirection, [](const ShapeModule& s) { EXPECT_EQ(s.randomDirectionAmount, 1.0f); }},
        {"solid cone keeps its volume", 4, OldShapeData{},
         [](const ShapeModule& s) {
             EXPECT_EQ(s.type, kShapeCone);
             EXPECT_EQ(s.radiusThickness, 1.0f);
         }},
    };
    // Each case is copied because the list is const, while the transfer of the old data is a
    // non-const member.
    for (Case c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeModule read(kMemParticles);
        // The target starts with values that no case expects. An axis the upgrade forgot would
        // show 9, and an arc it did not reset would show 45 in loop mode instead of 360 in random
        // mode.
        read.m_Scale = Vector3f(9.0f, 9.0f, 9.0f);
        read.arc.value = 45.0f;
        read.arc.mode = kShapeModeLoop;
        ReadTolerant(c.data, c.version, read, "ShapeModule");
        c.check(read);
    }
}

// A hemisphere stored at version 5 loses its arc of 90 and reads back as 360, while version 6
// keeps the 90. The upgrade therefore has to stop exactly at version 6.
TEST(ShapeModuleTest, ARoundArcOfAnOlderHemisphereBecomesWhole)
{
    for (const auto& [version, expected] : {std::pair<int16_t, float>{5, 360.0f}, {6, 90.0f}})
    {
        SCOPED_TRACE(version);
        ShapeModule written(kMemParticles);
        written.type = kShapeHemisphere;
        written.arc.value = 90.0f;
        ShapeModule read(kMemParticles);
        // Both passes store the same current layout, so the version number alone decides the
        // result.
        ReadTolerant(written, version, read, "ShapeModule");
        EXPECT_EQ(read.arc.value, expected);
    }
}

// Compares each axis with an absolute tolerance. Failures are reported at the lines in here, so a
// caller that loops over cases needs a trace to tell which one failed.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(ShapeModuleTest, TheShapeMatrixRotatesZThenXThenYAndScalesByBothScales)
{
    struct Case
    {
        Vector3f rotation;
        Vector3f from;
        Vector3f to;
    };
    // The first four rows turn about one axis each and fix the sign of the rotation. The last one
    // fixes the order: turning about X first would leave +X in place, and Z would then take it to
    // (0, 1, 0) instead of (0, 0, 1).
    const Case cases[] = {
        {{90.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}},
        {{0.0f, 90.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 90.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 0.0f, 90.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        // Z first: +X turns to +Y, then X turns +Y to +Z.
        {{90.0f, 0.0f, 90.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        ShapeModule shape(kMemParticles);
        shape.m_Rotation = c.rotation;
        const ShapeMatrix matrix = BuildShapeMatrix(shape, Vector3f(1.0f, 1.0f, 1.0f));
        ExpectNear(matrix.MultiplyPoint(c.from), c.to);
    }
    ShapeModule shape(kMemParticles);
    shape.m_Scale = Vector3f(2.0f, 1.0f, 1.0f);
    shape.m_Position = Vector3f(1.0f, 1.0f, 1.0f);
    const ShapeMatrix matrix = BuildShapeMatrix(shape, Vector3f(1.0f, 1.0f, 3.0f));
    // The position is multiplied by the scale passed in but not by the module's own scale: x stays
    // 1 although m_Scale.x is 2, and z becomes 1 * 3.
    ExpectNear(matrix.translation, Vector3f(1.0f, 1.0f, 3.0f));
    // Points take both scales. For 0.5 on each axis that is 0.5 * 2 * 1 = 1, 0.5 * 1 * 1 = 0.5 and
    // 0.5 * 1 * 3 = 1.5.
    ExpectNear(matrix.MultiplyPoint(Vector3f(0.5f, 0.5f, 0.5f)) - matrix.translation, Vector3f(1.0f, 0.5f, 1.5f));
}

// A run that samples nothing must also leave no trace in the module: no random draw taken and no
// change to the emit counter.
TEST(ShapeModuleTest, LegacyMeshAndUnknownTypesAndAnEmptyRunWriteNothing)
{
    struct Case
    {
        int32_t type;
        size_t first;
    };
    // Type 21 lies just above the highest type a transfer lets through. The sphere in the last row
    // does have a sampler, but its run starts at 8 in a set of 8 particles and is therefore empty.
    const Case cases[] = {{kShapeSphereShell, 0}, {kShapeHemisphereShell, 0}, {kShapeConeShell, 0}, {kShapeConeVolumeShell, 0},
                          {kShapeCircleEdge, 0},  {21, 0},                    {kShapeMesh, 0},      {kShapeSpriteRenderer, 0},
                          {kShapeSphere, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        ShapeSampling sampling(8);
        sampling.shape.type = c.type;
        // A nonzero start value reveals a reset as well as an increment.
        sampling.shape.m_EmitCounter = 7;
        const RandomLanes before = sampling.shape.random;
        sampling.Sample(c.first, 8);
        EXPECT_TRUE(SameLanes(sampling.shape.random, before));
        EXPECT_EQ(sampling.shape.m_EmitCounter, 7u);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(sampling.Position(i), Vector3f(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(sampling.Velocity(i), Vector3f(0.0f, 0.0f, 0.0f));
        }
    }
}

// Until it is reseeded, the four lanes of a fresh module hold the same state and yield the same
// word. Code that needs four different particles per group must reseed first.
TEST(ShapeModuleTest, AFreshModuleDrawsAlikeInAllLanesUntilReseeded)
{
    ShapeModule shape(kMemParticles);
    uint32_t words[4];
    StepRandomLanes(shape.random, words);
    EXPECT_EQ(words[0], words[1]);
    EXPECT_EQ(words[0], words[2]);
    EXPECT_EQ(words[0], words[3]);

    // Nonzero values go in first, so that the zeros checked below prove the reset.
    shape.m_LoopPosition[kShapeLoopArc][0] = 3.0;
    shape.m_LoopPosition[kShapeLoopRadius][1] = 2.0;
    shape.m_EmitCounter = 9;
    shape.Reseed(5);
    // The lanes are seeded 367 apart: 5, 5 + 367 = 372, then 739 and 1106.
    EXPECT_EQ((std::vector<uint32_t>(shape.random.x, shape.random.x + 4)), (std::vector<uint32_t>{5, 372, 739, 1106}));
    for (const double(&loop)[2] : shape.m_LoopPosition)
    {
        EXPECT_EQ(loop[0], 0.0);
        EXPECT_EQ(loop[1], 0.0);
    }
    EXPECT_EQ(shape.m_EmitCounter, 0u);
}

// In each pair, element 0 is the position after the step and element 1 the position before it.
// Samplers can use the two to place particles within the step.
TEST(ShapeModuleTest, LoopPositionsMoveBySpeedTimesTheStepAndKeepMovingAfterDays)
{
    ShapeModule shape(kMemParticles);
    ParticleSystemReadOnlyState settings(kMemParticles);
    ParticleSystemState state(kMemParticles);
    state.t = 1.0f;
    // The speed ranges from 1 to 3, and the expected 1.5 is 3 * 0.5, so the loop advances by the
    // upper scalar. The radius keeps its default speed of 1 and moves by 0.5.
    shape.arc.speed.Reset(kMinMaxCurveTwoScalars, 3.0f);
    shape.arc.speed.SetMinScalar(1.0f);
    shape.arc.speed.Rebuild();
    shape.AdvanceLoopPositions(settings, state, 0.5f);
    EXPECT_DOUBLE_EQ(shape.m_LoopPosition[kShapeLoopArc][0], 1.5);
    EXPECT_DOUBLE_EQ(shape.m_LoopPosition[kShapeLoopArc][1], 0.0);
    EXPECT_DOUBLE_EQ(shape.m_LoopPosition[kShapeLoopRadius][0], 0.5);

    // After a million seconds a 0.03 s step still moves the loop.
    shape.m_LoopPosition[kShapeLoopRadius][0] = 1e6;
    shape.AdvanceLoopPositions(settings, state, 0.03f);
    // This needs double precision. Near a million, neighbouring floats are 0.0625 apart, so adding
    // 0.03 would round back to the old position and the loop would stand still.
    EXPECT_NEAR(shape.m_LoopPosition[kShapeLoopRadius][0] - shape.m_LoopPosition[kShapeLoopRadius][1], 0.03, 1e-9);
}

// The box must hold the places where particles start and where their directions carry them over
// the near and far travel distances.
TEST(ShapeModuleTest, BoundsCoverTheShapeAndItsDirections)
{
    struct Case
    {
        const char* name;
        std::function<void(ShapeModule&)> setUp;
        float nearTravel, farTravel;
        Vector3f min, max;
        // Rows that leave this out are measured at a scale of 1.
        Vector3f shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    };
    const std::vector<Case> cases = {
        {"sphere off centre",
         [](ShapeModule& s) {
             // A radius of 2 around x = 1 spans -1 to 3, while the other axes span -2 to 2.
             s.type = kShapeSphere;
             s.radius.value = 2.0f;
             s.m_Position = Vector3f(1.0f, 0.0f, 0.0f);
         },
         0.0f, 0.0f, {-1.0f, -2.0f, -2.0f}, {3.0f, 2.0f, 2.0f}},
        // A cone of angle 0 moves only along +Z, also with a random direction.
        {"narrow cone", [](ShapeModule& s) { s.angle = 0.0f; }, 0.0f, 4.0f, {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 4.0f}},
        {"narrow cone, random direction",
         [](ShapeModule& s) {
             s.angle = 0.0f;
             s.randomDirectionAmount = 0.1f;
         },
         0.0f, 4.0f, {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 4.0f}},
        {"box, random direction",
         [](ShapeModule& s) {
             // The half size of 0.5 grows by 2 on every side. A random direction may point
             // anywhere, and the negative travel counts by its size.
             s.type = kShapeBox;
             s.randomDirectionAmount = 0.1f;
         },
         0.0f, -2.0f, {-2.5f, -2.5f, -2.5f}, {2.5f, 2.5f, 2.5f}},
        {"sprite from a point",
         [](ShapeModule& s) {
             // The position is scaled as well: (1, 2, 3) times 2 gives the maximum (2, 4, 6).
             s.type = kShapeSprite;
             s.m_Position = Vector3f(1.0f, 2.0f, 3.0f);
         },
         // The travel terms reach back to the origin.
         0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, {2.0f, 4.0f, 6.0f}, {2.0f, 2.0f, 2.0f}},
        {"line turned about Z",
         [](ShapeModule& s) {
             // The half length is 3 * 2 = 6 and lies along Y after the turn. Particles of a line
             // leave along its +Y, which the turn takes to -X, so the travel of 1 widens only the
             // minimum x and is not scaled.
             s.type = kShapeLine;
             s.radius.value = 3.0f;
             s.m_Rotation = Vector3f(0.0f, 0.0f, 90.0f);
         },
         1.0f, 1.0f, {-0.2f - 1.0f, -6.0f, -0.2f}, {0.2f, 6.0f, 0.2f}, {2.0f, 2.0f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeModule shape(kMemParticles);
        c.setUp(shape);
        Vector3f boundsMin, boundsMax;
        shape.ComputeBounds(boundsMin, boundsMax, c.shapeScale, c.nearTravel, c.farTravel);
        ExpectNear(boundsMin, c.min);
        ExpectNear(boundsMax, c.max);
    }
}
} // namespace ShapeModuleTests
