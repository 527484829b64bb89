// The constraints' axis masks as the job-data builders copy them: the
// accessors' bits, and every axis for a constraint that is not running
// normally.
#include <gtest/gtest.h>
#include "Modules/Animation/Constraints.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Modules/ModuleRegistry.h"

// Builds one constraint of each class with the same flags, activity and evaluation state, turns
// each into a job record, and compares the records' mask words with a table. A second pass runs
// the parent and position accessors over the whole range of a flags byte. The last test reads the
// module descriptor and checks the class pairs it lists, in order.
const ModuleDescriptor* GetModuleDescriptor_Animation();

namespace
{
struct Masks
{
    ConstraintAxisMask translation, rotation, scale;
};

// The job records of one constraint of each class, all with these flags and activity.
struct Built
{
    ConstraintJobData position, rotation, scale, parent, aim, lookAt;
};

// The constraints are local and die on return, so the records are built here and handed back by
// value. No scene object is involved: the builders are called directly on bare components.
Built BuildAll(uint8_t flags, bool active, int32_t state)
{
    PositionConstraint position;
    RotationConstraint rotation;
    ScaleConstraint scale;
    ParentConstraint parent;
    AimConstraint aim;
    LookAtConstraint lookAt;
    for (AxisFlagsConstraint* constraint : std::initializer_list<AxisFlagsConstraint*>{&position, &rotation, &scale, &parent, &aim})
    {
        constraint->m_AxisFlags = flags;
        constraint->SetConstraintActive(active);
        constraint->SetEvaluationMode(state);
    }
    // The look-at is not in the list above because it is no AxisFlagsConstraint. It gets activity
    // and state but no flags, which is why its expected mask is the same in each row.
    lookAt.SetConstraintActive(active);
    lookAt.SetEvaluationMode(state);
    Built built;
    BuildConstraintJobData(position, built.position);
    BuildConstraintJobData(rotation, built.rotation);
    BuildConstraintJobData(scale, built.scale);
    BuildConstraintJobData(parent, built.parent);
    BuildConstraintJobData(aim, built.aim);
    BuildConstraintJobData(lookAt, built.lookAt);
    return built;
}
} // namespace

TEST(ConstraintAxisMasks, TheBuildersStoreEachClasssMasksInItsMaskWords)
{
    struct Case
    {
        const char* name;
        uint8_t flags;
        bool active;
        int32_t state;
        ConstraintAxisMask single; // position, rotation, scale and aim
        Masks parent;
    };
    // A parent packs two masks into one byte: bits 0 to 2 for translation, bits 3 to 5 for
    // rotation. 43 is 101011 in binary, so translation is 011 = 3 and rotation is 101 = 5. The
    // other classes read the low three bits alone, giving 3.
    const Case cases[] = {
        {"no flags, running", 0, true, 0, 0, {0, 0, 0}},
        {"inactive", 0, false, 0, 7, {7, 7, 0}},
        {"not in state 0", 0x2, true, 1, 7, {7, 7, 0}},
        {"parent 43", 43, true, 0, 3, {3, 5, 0}},
        {"bits above the masks", 0xF8 | 0x2, true, 0, 2, {2, 7, 0}},
        {"parent's unread top bits", 0xC0 | 0x09, true, 0, 1, {1, 1, 0}},
        {"every bit", 0xFF, true, 0, 7, {7, 7, 0}},
    };
    for (const Case& c : cases)
    {
        const Built built = BuildAll(c.flags, c.active, c.state);
        EXPECT_EQ(built.position.m_Kind, 1);
        EXPECT_EQ(built.position.m_TranslationMask, c.single) << c.name;
        EXPECT_EQ(built.position.m_RotationMask, 0u) << c.name;
        EXPECT_EQ(built.rotation.m_Kind, 2);
        EXPECT_EQ(built.rotation.m_RotationMask, c.single) << c.name;
        EXPECT_EQ(built.scale.m_Kind, 3);
        EXPECT_EQ(built.scale.m_ScaleMask, c.single) << c.name;
        EXPECT_EQ(built.aim.m_Kind, 6);
        EXPECT_EQ(built.aim.m_RotationMask, c.single) << c.name;
        EXPECT_EQ(built.parent.m_Kind, 4);
        EXPECT_EQ(built.parent.m_TranslationMask, c.parent.translation) << c.name;
        EXPECT_EQ(built.parent.m_RotationMask, c.parent.rotation) << c.name;
        EXPECT_EQ(built.parent.m_ScaleMask, c.parent.scale) << c.name;
        EXPECT_EQ(built.lookAt.m_Kind, 6);
        EXPECT_EQ(built.lookAt.m_RotationMask, 7u) << c.name << ": a look-at drives every rotation axis";
    }
    // No flags byte gives a mask above 7.
    for (uint32_t flags = 0; flags < 256; ++flags)
    {
        ParentConstraint parent;
        parent.m_AxisFlags = uint8_t(flags);
        PositionConstraint position;
        position.m_AxisFlags = uint8_t(flags);
        EXPECT_LE(parent.GetRotationAxisMask(), 7u);
        EXPECT_LE(parent.GetTranslationAxisMask(), 7u);
        EXPECT_EQ(position.GetTranslationAxisMask(), flags & 7u);
    }
}

TEST(ConstraintAxisMasks, TheModuleDescriptorPairsTheSixConstraintsWithTransform)
{
    const ModuleDescriptor* descriptor = GetModuleDescriptor_Animation();
    // Fatal on a mismatch, because the loop below indexes six pairs.
    ASSERT_EQ(descriptor->pairCount, 6u);
    const char* const names[] = {"PositionConstraint", "RotationConstraint", "ScaleConstraint",
                                 "ParentConstraint",   "AimConstraint",      "LookAtConstraint"};
    for (uint64_t i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(descriptor->pairs[i].className, names[i]);
        EXPECT_STREQ(descriptor->pairs[i].requiredClassName, "Transform");
    }
}
