/*
 * Writes shared value types to bytes, checks the size or the bytes themselves, and reads them back
 * into a second object. The targets start out different from the source where a value left
 * untouched by the read could otherwise pass. Gradients and curves also do work after reading: key
 * counts are repaired and the evaluation cache is reset.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "tests/Runtime/Serialize/TransferFunctions/TransferTestSupport.h"

namespace
{
TEST(ValueTypeTransferTest, AReferenceWithoutFileLocalIdentifiersIsTheIdThenEightZeros)
{
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(-1234);
    const dynamic_array<uint8_t> bytes = WriteValue(reference);
    ASSERT_EQ(bytes.size(), 12u);
    int32_t id = 0;
    memcpy(&id, bytes.data(), 4);
    EXPECT_EQ(id, -1234);
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    PPtr<Object> back;
    EXPECT_TRUE(ReadValue(back, bytes));
    EXPECT_EQ(back.GetInstanceID(), -1234);
    // A stored path id is dropped without the option.
    dynamic_array<uint8_t> withPath = bytes;
    // The path id fills bytes 4 to 11, so byte 8 makes it nonzero. The read still consumes all
    // twelve bytes and takes the id from the first four.
    withPath[8] = 7;
    EXPECT_TRUE(ReadValue(back, withPath));
    EXPECT_EQ(back.GetInstanceID(), -1234);
}

TEST(ValueTypeTransferTest, PackedColourKeepsItsByteOrder)
{
    ColorRGBA color(10, 20, 30, 40);
    const dynamic_array<uint8_t> bytes = WriteValue(color);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[3], 40);
    ColorRGBA back(0, 0, 0, 0);
    EXPECT_TRUE(ReadValue(back, bytes));
    EXPECT_EQ(back, color);
}

// Counts as stored -> counts, times and key 1 after reading.
TEST(ValueTypeTransferTest, GradientKeyCountsAreRepairedAfterReading)
{
    struct Case
    {
        uint8_t storedColorKeys;
        uint8_t storedAlphaKeys;
        uint8_t colorKeys;
        uint8_t alphaKeys;
    };
    // Counts end up between 2 and 8: 0 and 1 rise to 2, 200 and 9 drop to 8, and 3 and 5 stay.
    const Case cases[] = {{1, 1, 2, 2}, {0, 5, 2, 5}, {3, 0, 3, 2}, {200, 9, 8, 8}};
    for (const Case& c : cases)
    {
        Gradient stored;
        // Key 0 differs from key 1 in red, blue and alpha, so a copy into key 1 shows up.
        stored.key0 = ColorRGBAf(0.25f, 0.5f, 0.75f, 0.125f);
        stored.key1 = ColorRGBAf(1, 1, 1, 1);
        stored.ctime0 = 100;
        stored.ctime1 = 200;
        stored.atime0 = 300;
        stored.atime1 = 400;
        stored.m_NumColorKeys = c.storedColorKeys;
        stored.m_NumAlphaKeys = c.storedAlphaKeys;
        const dynamic_array<uint8_t> bytes = WriteValue(stored);
        EXPECT_EQ(bytes.size(), 168u);
        Gradient back;
        EXPECT_TRUE(ReadValue(back, bytes));
        EXPECT_EQ(back.GetNumColorKeys(), c.colorKeys) << int(c.storedColorKeys);
        EXPECT_EQ(back.GetNumAlphaKeys(), c.alphaKeys) << int(c.storedAlphaKeys);
        // Colour and alpha keys share the same key fields but are repaired by their own counts:
        // colour fills red, green and blue of key 1, alpha fills its alpha.
        if (c.storedColorKeys < 2)
        {
            EXPECT_EQ(back.key1.r, 0.25f);
            EXPECT_EQ(back.key1.b, 0.75f);
            EXPECT_EQ(back.ctime0, 0);
            EXPECT_EQ(back.ctime1, 65535);
        }
        else
        {
            EXPECT_EQ(back.ctime0, 100);
        }
        if (c.storedAlphaKeys < 2)
        {
            EXPECT_EQ(back.key1.a, 0.125f);
            EXPECT_EQ(back.atime1, 65535);
        }
    }
}

TEST(ValueTypeTransferTest, CurveRoundTripsAndResetsItsCache)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 3.0f));
    curve.SetPreInfinity(AnimationCurve::kRepeat);
    const dynamic_array<uint8_t> bytes = WriteValue(curve);
    // An element count of 4 bytes, two keys of 28 and three trailing integers make 72.
    EXPECT_EQ(bytes.size(), 4u + 2 * 28u + 12u);
    AnimationCurve back;
    // The target already holds a key and has been evaluated, so the read must replace the old key
    // and not append to it, and must drop cached state.
    back.AddKey(Keyframe(5.0f, 5.0f));
    back.Evaluate(5.0f);
    EXPECT_TRUE(ReadValue(back, bytes));
    EXPECT_EQ(back, curve);
    EXPECT_EQ(back.GetEvaluationCache().index, 0);
    EXPECT_EQ(back.Evaluate(1.0f), 3.0f);
}

TEST(ValueTypeTransferTest, BitFieldsAreFourBytesAndNeverWidenedInTheBinaryForm)
{
    BitField field;
    // These are the bits the tolerant reader widens for version 1. The plain binary read gets no
    // stored version to act on, so they come back unchanged.
    field.m_Bits = 0x0021;
    const dynamic_array<uint8_t> bytes = WriteValue(field);
    ASSERT_EQ(bytes.size(), 4u);
    BitField back;
    EXPECT_TRUE(ReadValue(back, bytes));
    EXPECT_EQ(back.m_Bits, 0x0021u);
}
}
