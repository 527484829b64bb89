// Reading the composite engine values: layer masks of the 16-bit form,
// gradients of both key forms with their count repair, keyframe lists,
// curves and engine references inside native values.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "tests/Modules/JSONSerialize/JSONTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Reads the member's text as "v" into a mask that already holds start, which shows what becomes of
// the old bits when the text gives none. The text is pasted in unquoted, so "7" arrives as a
// number.
uint32_t ReadLayerMaskFrom(const char* member, uint32_t start)
{
    BitField mask;
    mask.m_Bits = start;
    JSONTestReader reader(std::string(R"({"v":)") + member + "}");
    reader->TransferBitField(mask, "v");
    return mask.m_Bits;
}

TEST(JSONCompositeRead, LayerMasksOfTheFirstFormWiden)
{
    // Without version 2 the bits count as the 16-bit form: 32 is 0x0020 and comes out as
    // 0xFFFF0020. The mask 1 stays 1, so not every old mask gains the upper half. The version may
    // be a number or a string.
    EXPECT_EQ(0xFFFF0020u, ReadLayerMaskFrom(R"({"m_Bits":32})", 0));
    EXPECT_EQ(32u, ReadLayerMaskFrom(R"({"m_Bits":32,"serializedVersion":2})", 0));
    EXPECT_EQ(32u, ReadLayerMaskFrom(R"({"m_Bits":32,"serializedVersion":"2"})", 0));
    EXPECT_EQ(1u, ReadLayerMaskFrom(R"({"m_Bits":1})", 0));
    // Neither an empty object nor a plain number brings bits or a version, so the starting 32
    // stays and is still widened.
    EXPECT_EQ(0xFFFF0020u, ReadLayerMaskFrom("{}", 32));
    EXPECT_EQ(0xFFFF0020u, ReadLayerMaskFrom("7", 32));

    // The array's level entry serves every element: the first element's version decides.
    dynamic_array<BitField> masks(kMemTempAlloc);
    JSONTestReader versionFirst(R"({"v":[{"m_Bits":32,"serializedVersion":2},{"m_Bits":32}]})");
    versionFirst->Transfer(masks, "v");
    ASSERT_EQ(2u, masks.size());
    EXPECT_EQ(32u, masks[0].m_Bits);
    EXPECT_EQ(32u, masks[1].m_Bits);
    JSONTestReader versionSecond(R"({"v":[{"m_Bits":32},{"m_Bits":32,"serializedVersion":2}]})");
    // The array still holds 32 twice from the first read. The second element's version comes too
    // late to stop the widening, even of that element itself.
    versionSecond->Transfer(masks, "v");
    EXPECT_EQ(0xFFFF0020u, masks[0].m_Bits);
    EXPECT_EQ(0xFFFF0020u, masks[1].m_Bits);
}

TEST(JSONCompositeRead, RectArraysStartNewElementsAtZero)
{
    dynamic_array<Rectf> rects(kMemTempAlloc);
    // The 7 is no object but still takes up an element, which stays zero. The members missing from
    // the first element are zero too, not leftover memory.
    JSONTestReader reader(R"({"v":[{"x":1},7]})");
    reader->Transfer(rects, "v");
    ASSERT_EQ(2u, rects.size());
    EXPECT_EQ(Rectf(1, 0, 0, 0), rects[0]);
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[1]);
}

TEST(JSONCompositeRead, GradientKeyFormsFollowTheDataVersion)
{
    Gradient floats;
    // Version 2 holds the components as floats, and 2 is not clamped to 1. The b and a missing
    // from key0 stay at 1, and those missing from key2 at 0, as the new gradient had them.
    JSONTestReader version2(R"({"v":{"serializedVersion":"2","key0":{"r":0.5,"g":0.25},"key2":{"r":2}}})");
    version2->TransferGradient(floats, "v");
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1, 1), floats.key0);
    EXPECT_EQ(ColorRGBAf(2, 0, 0, 0), floats.key2);

    Gradient bytes;
    // A half in each component can be told from both the default and the values read, so a kept
    // component shows.
    bytes.key2 = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    // Without a version the components are bytes divided by 255: 51 gives 0.2 and 102 gives 0.4.
    JSONTestReader version1(R"({"v":{"key0":{"r":255,"g":51,"b":0,"a":102},"key2":{"g":255}}})");
    version1->TransferGradient(bytes, "v");
    EXPECT_EQ(ColorRGBAf(1, 0.2f, 0, 0.4f), bytes.key0);
    // A component the key lacks keeps its value from before the read.
    EXPECT_EQ(ColorRGBAf(0.5f, 1, 0.5f, 0.5f), bytes.key2);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), bytes.key1);
}

TEST(JSONCompositeRead, GradientKeyCountsAreRepaired)
{
    Gradient gradient;
    gradient.key0 = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    gradient.ctime1 = 100;
    // Both counts are below the minimum of 2. The repair raises them, copies key0 into key1 and
    // puts the two times at the ends, 0 and 65535; that overrides the 100 set above as well as the
    // 5 in the text.
    JSONTestReader reader(R"({"v":{"serializedVersion":2,"m_NumColorKeys":0,"m_NumAlphaKeys":1,"atime1":5,"m_Mode":1}})");
    reader->TransferGradient(gradient, "v");
    EXPECT_EQ(2, gradient.GetNumColorKeys());
    EXPECT_EQ(2, gradient.GetNumAlphaKeys());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), gradient.key1);
    EXPECT_EQ(0, gradient.ctime0);
    EXPECT_EQ(65535, gradient.ctime1);
    EXPECT_EQ(65535, gradient.atime1);
    EXPECT_EQ(Gradient::kModeFixed, gradient.GetMode());
    // Too high a count is cut to the eight keys a gradient can hold.
    JSONTestReader tooMany(R"({"v":{"m_NumColorKeys":200}})");
    tooMany->TransferGradient(gradient, "v");
    EXPECT_EQ(8, gradient.GetNumColorKeys());
}

// Each value is its time plus one, so the first key (0, 1) differs from a default key (0, 0). The
// tests below rely on that to tell a kept key from a new one.
AnimationCurve ThreeKeyCurve()
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0, 1));
    curve.AddKey(Keyframe(1, 2));
    curve.AddKey(Keyframe(2, 3));
    return curve;
}

TEST(JSONCompositeRead, KeyframeListsFromNullArraysAndOtherValues)
{
    AnimationCurve curve = ThreeKeyCurve();
    // Null counts as an empty list and removes the three keys; it does not mean "leave alone".
    JSONTestReader null(R"({"v":{"m_Curve":null}})");
    null->TransferAnimationCurve(curve, "v");
    EXPECT_EQ(0, curve.GetKeyCount());

    AnimationCurve fresh;
    // With no key there before, the empty object yields a default one: time and value 0, both
    // weights a third.
    JSONTestReader oneEmpty(R"({"v":{"m_Curve":[{}]}})");
    oneEmpty->TransferAnimationCurve(fresh, "v");
    ASSERT_EQ(1, fresh.GetKeyCount());
    EXPECT_EQ(Keyframe(0, 0), fresh.GetKey(0));
    EXPECT_FLOAT_EQ(1.0f / 3.0f, fresh.GetKey(0).inWeight);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, fresh.GetKey(0).outWeight);

    AnimationCurve three = ThreeKeyCurve();
    const Keyframe first = three.GetKey(0);
    // The list shrinks from three keys to one, but the key already at index 0 is read into rather
    // than made anew. As the text names no member, it keeps its value of 1.
    JSONTestReader keepsFirst(R"({"v":{"m_Curve":[{}]}})");
    keepsFirst->TransferAnimationCurve(three, "v");
    ASSERT_EQ(1, three.GetKeyCount());
    EXPECT_EQ(first, three.GetKey(0));

    ScopedLogCapture capture;
    AnimationCurve kept = ThreeKeyCurve();
    // A number is not a list, so the keys stay and one message is logged. The members after it are
    // still read, as the changed m_PreInfinity shows.
    JSONTestReader number(R"({"v":{"m_Curve":5,"m_PreInfinity":0}})");
    number->TransferAnimationCurve(kept, "v");
    EXPECT_EQ(3, kept.GetKeyCount());
    EXPECT_EQ(0, kept.GetPreInfinity());
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ(322, capture.Entry(0).line);
}

TEST(JSONCompositeRead, CurvesInvalidateTheirCaches)
{
    AnimationCurve curve = ThreeKeyCurve();
    // This first call fills the curve's cache for the stretch from (0, 1) to (1, 2), giving 1.5
    // halfway. After the read the same time lies between 10 and 20 and must give 15; a cache left
    // standing would answer from the old keys.
    EXPECT_FLOAT_EQ(1.5f, curve.Evaluate(0.5f));
    JSONTestReader reader(R"({"v":{"m_Curve":[{"time":0,"value":10},{"time":1,"value":20}]}})");
    reader->TransferAnimationCurve(curve, "v");
    EXPECT_FLOAT_EQ(15.0f, curve.Evaluate(0.5f));
}

TEST(JSONCompositeRead, EngineReferencesInsideNativeValues)
{
    struct Case
    {
        const char* member;
        int32_t expected;
    } const cases[] = {{R"({"instanceID":42})", 42}, {R"({"instanceID":"-3"})", -3}, {"{}", 0}, {"42", 0}, {"null", 0}};
    for (const Case& c : cases)
    {
        JSONTestReader reader(std::string(R"({"v":)") + c.member + "}");
        // Starting at 7 separates the two outcomes: a member that is there but holds no usable id
        // sets 0, while an absent member leaves the 7.
        int32_t id = 7;
        reader->TransferPPtr(id, "v", "PPtr<Font>");
        EXPECT_EQ(c.expected, id) << c.member;
    }
    JSONTestReader absent("{}");
    int32_t untouched = 7;
    absent->TransferPPtr(untouched, "v", "PPtr<Font>");
    EXPECT_EQ(7, untouched);
}
}
