// The look of lines and trails: defaults, validation, copy-on-write sharing
// with jobs, and the stored form with the upgrades of version 1 and 2 data.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineParametersTransfer.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace LineParametersTests
{
LineParameters* NewParameters()
{
    // The record starts with one reference, which belongs to the caller: each test ends with a
    // Release for it.
    return NewThreadShared<LineParameters>(kMemRenderer, __FILE__, __LINE__);
}

TEST(LineParameters, NewParametersHoldTheDefaults)
{
    LineParameters* parameters = NewParameters();
    EXPECT_EQ(parameters->GetRefCount(), 1);
    EXPECT_EQ(parameters->widthMultiplier, 1.0f);
    ASSERT_EQ(parameters->widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(parameters->widthCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(parameters->widthCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(parameters->widthCurve.GetPreInfinity(), 2);
    EXPECT_EQ(parameters->widthCurve.GetPostInfinity(), 2);
    EXPECT_EQ(parameters->colorGradient.GetNumColorKeys(), 2);
    EXPECT_EQ(parameters->colorGradient.GetNumAlphaKeys(), 2);
    // Halfway between the two keys of each kind, so opaque white here needs both ends to be opaque
    // white.
    EXPECT_EQ(parameters->colorGradient.EvaluateColor32(0.5f), ColorRGBA(255, 255, 255, 255));
    EXPECT_EQ(parameters->numCornerVertices, 0);
    EXPECT_EQ(parameters->numCapVertices, 0);
    EXPECT_EQ(parameters->alignment, kLineAlignmentView);
    EXPECT_EQ(parameters->textureMode, kLineTextureStretch);
    EXPECT_EQ(parameters->shadowBias, 0.5f);
    EXPECT_FALSE(parameters->generateLightingData);

    // Reset must have something to undo: a second width key and a cap count other than the
    // default.
    parameters->widthCurve.AddKey(KeyframeTpl<float>(1.0f, 3.0f));
    parameters->numCapVertices = 4;
    parameters->Reset();
    EXPECT_EQ(parameters->widthCurve.GetKeyCount(), 1) << "reset leaves the single key";
    EXPECT_EQ(parameters->numCapVertices, 0);
    parameters->Release();
}

TEST(LineParameters, ValidationRepairsWithoutMessages)
{
    // Each row gives four inputs, then the four values expected after Validate. Negative and NaN
    // floats become 0, and vertex counts are clamped to 0 to 90: 200 corners become 90 and -4 caps
    // become 0. The third row is valid and must come through unchanged.
    const struct
    {
        float multiplier, bias;
        int32_t corners, caps;
        float expectedMultiplier, expectedBias;
        int32_t expectedCorners, expectedCaps;
    } cases[] = {
        {-1.0f, -0.5f, 200, -4, 0.0f, 0.0f, 90, 0},
        {NAN, NAN, 90, 91, 0.0f, 0.0f, 90, 90},
        {2.5f, 0.25f, 0, 3, 2.5f, 0.25f, 0, 3},
        {0.0f, 0.0f, -1, 0, 0.0f, 0.0f, 0, 0},
    };
    // One record serves all rows, which works because each row overwrites all four fields before
    // validating.
    LineParameters* parameters = NewParameters();
    for (const auto& c : cases)
    {
        parameters->widthMultiplier = c.multiplier;
        parameters->shadowBias = c.bias;
        parameters->numCornerVertices = c.corners;
        parameters->numCapVertices = c.caps;
        parameters->Validate();
        // NaN compares unequal to everything, so a NaN that was left in place would fail here.
        EXPECT_EQ(parameters->widthMultiplier, c.expectedMultiplier) << c.multiplier;
        EXPECT_EQ(parameters->shadowBias, c.expectedBias) << c.bias;
        EXPECT_EQ(parameters->numCornerVertices, c.expectedCorners) << c.corners;
        EXPECT_EQ(parameters->numCapVertices, c.expectedCaps) << c.caps;
    }
    parameters->Release();
}

TEST(LineParameters, AnEditWhileAJobHoldsTheRecordCopiesIt)
{
    LineParameters* renderers = NewParameters();
    renderers->widthCurve.AddKey(KeyframeTpl<float>(1.0f, 0.25f));
    renderers->numCornerVertices = 3;
    EXPECT_EQ(renderers->Unshare(), renderers) << "the only holder writes in place";

    // Both names hold the same address; Retain raises its count to 2, which is what makes the next
    // Unshare copy instead of writing in place.
    LineParameters* jobs = renderers;
    jobs->Retain();
    // Unshare gives up one reference to the shared record, taking it from 2 to 1, and returns a
    // new record with a count of 1. From here on the old pointer belongs to the job alone.
    LineParameters* copy = renderers->Unshare();
    ASSERT_NE(copy, jobs);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(jobs->GetRefCount(), 1) << "the renderer's reference moved to the copy";
    EXPECT_EQ(copy->numCornerVertices, 3);
    ASSERT_EQ(copy->widthCurve.GetKeyCount(), 2);
    // The edit goes through the copy's key array. Had the two curves shared their keys, the job
    // would read 0.75 instead of 0.25.
    copy->widthCurve.GetKeysForEditing()[1].value = 0.75f;
    EXPECT_EQ(jobs->widthCurve.GetKey(1).value, 0.25f) << "the keys were copied, not shared";
    // There are now two records with one reference each, so each holder releases its own.
    jobs->Release();
    copy->Release();
}

// A stored LineParameters of the given version with the leaves the test adds.
StoredTreeBuilder& OpenStoredParameters(StoredTreeBuilder& tree, int16_t version)
{
    // The root is left open so that the caller can chain its leaves; the caller must also close
    // it.
    return tree.Open("Base", "LineParameters", false, version);
}

void AddStoredColor(StoredTreeBuilder& tree, const char* name)
{
    // The single four-byte leaf matches the one uint32_t that a test puts into the bytes for each
    // color.
    tree.Open(name, "ColorRGBA", false, 2).Leaf("rgba", "unsigned int", 4).Close();
}

TEST(LineParameters, VersionOneWidthsBecomeAMultiplierAndTwoKeys)
{
    const struct
    {
        // The multiplier is the larger width but at least 1, and each key is its width divided by
        // it. Widths 4 and 2 give 4 with keys 1 and 0.5; widths 0.5 and 0.25 stay below 1, so the
        // multiplier is 1 and the keys are the widths themselves.
        float start, end, multiplier, startKey, endKey;
    } cases[] = {{0.5f, 0.25f, 1.0f, 0.5f, 0.25f}, {4.0f, 2.0f, 4.0f, 1.0f, 0.5f}, {1.0f, 3.0f, 3.0f, 1.0f / 3.0f, 1.0f}};
    for (const auto& c : cases)
    {
        StoredTreeBuilder tree;
        OpenStoredParameters(tree, 1).Leaf("startWidth", "float", 4).Leaf("endWidth", "float", 4);
        AddStoredColor(tree, "m_StartColor");
        AddStoredColor(tree, "m_EndColor");
        tree.Close();
        // The bytes carry no names, so they must be put in the same order as the leaves above:
        // both widths, then both colors.
        StoredLayoutReader stored(tree, StoredBytes()
                                            .Put<float>(c.start)
                                            .Put<float>(c.end)
                                            .Put<uint32_t>(ColorRGBA(255, 0, 0, 51).GetUInt32())
                                            .Put<uint32_t>(ColorRGBA(0, 0, 255, 204).GetUInt32()));
        LineParameters* parameters = NewParameters();
        stored.Reader().TransferRoot(*parameters, "LineParameters");
        EXPECT_EQ(parameters->widthMultiplier, c.multiplier) << c.start;
        ASSERT_EQ(parameters->widthCurve.GetKeyCount(), 2);
        EXPECT_EQ(parameters->widthCurve.GetKey(0).time, 0.0f);
        // Compared with a tolerance because a key such as 1/3 is the rounded result of a division.
        EXPECT_FLOAT_EQ(parameters->widthCurve.GetKey(0).value, c.startKey);
        EXPECT_EQ(parameters->widthCurve.GetKey(1).time, 1.0f);
        EXPECT_FLOAT_EQ(parameters->widthCurve.GetKey(1).value, c.endKey);
        const Gradient& gradient = parameters->colorGradient;
        ASSERT_EQ(gradient.GetNumColorKeys(), 2);
        ASSERT_EQ(gradient.GetNumAlphaKeys(), 2);
        // The alphas 51 and 204 differ as the colors do, so the two ends check the color keys and
        // the alpha keys together.
        EXPECT_EQ(gradient.EvaluateColor32(0.0f), ColorRGBA(255, 0, 0, 51));
        EXPECT_EQ(gradient.EvaluateColor32(1.0f), ColorRGBA(0, 0, 255, 204));
        // A new record starts at 0.5, so the zero shows that loading changed the value.
        EXPECT_EQ(parameters->shadowBias, 0.0f) << "older than version 3";
        parameters->Release();
    }
}

TEST(LineParameters, VersionTwoDataLoadsWithoutShadowBiasAndVersionThreeKeepsIt)
{
    for (const int16_t version : {2, 3})
    {
        StoredTreeBuilder tree;
        // Both versions get the same leaves and bytes, shadowBias included. Only the version
        // number can therefore cause the different result: 0 for version 2, the stored 0.75 for
        // version 3.
        OpenStoredParameters(tree, version).Leaf("widthMultiplier", "float", 4).Leaf("numCornerVertices", "int", 4).Leaf("shadowBias", "float", 4).Close();
        StoredLayoutReader stored(tree, StoredBytes().Put<float>(2.0f).Put<int32_t>(5).Put<float>(0.75f));
        LineParameters* parameters = NewParameters();
        stored.Reader().TransferRoot(*parameters, "LineParameters");
        EXPECT_EQ(parameters->widthMultiplier, 2.0f);
        EXPECT_EQ(parameters->numCornerVertices, 5);
        EXPECT_EQ(parameters->shadowBias, version == 2 ? 0.0f : 0.75f) << version;
        // The tree has no curve either, so the single default key remains; an upgrade from version
        // 1 widths would have left two.
        EXPECT_EQ(parameters->widthCurve.GetKeyCount(), 1) << "no width fields of version 1";
        parameters->Release();
    }
}
} // namespace LineParametersTests
