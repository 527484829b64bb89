// The JSON form of each engine value type: the text the writer makes, and
// that the reader gives back the same value, NaN and infinities included.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "tests/Modules/JSONSerialize/JSONTestSupport.h"
#include "tests/Support/FakePersistentManager.h"

namespace
{
// Pins the exact JSON text of the float-based value types, curves, gradients and object
// references, and checks that reading restores each value. JSONFormOf yields the text for the
// literal comparisons, while ExpectSameBytesAfterRoundTrip writes a value, reads it into a
// differing start value and compares memory. Types that own heap data, such as strings and curves,
// are round-tripped directly and compared through their accessors instead. The two constants feed
// the non-finite cases, which must survive the trip like ordinary numbers.
const float kFormNaN = std::numeric_limits<float>::quiet_NaN();
const float kFormInfinity = std::numeric_limits<float>::infinity();

template <class T>
std::string JSONFormOf(T value, uint32_t flags = 0)
{
    return WriteJSONText([&](JSONWrite& writer) { writer.Transfer(value, "v"); }, flags);
}

// Bytes compared, so that NaN equals NaN.
template <class T>
void ExpectSameBytesAfterRoundTrip(T value, const T& start)
{
    // Starts from a value unlike the expected one, so a read that does nothing cannot pass.
    T out = start;
    RoundTripJSONValue(value, out);
    // All sizeof(T) bytes count, so T must be plain data without pointers or padding that may
    // differ. The JSON text is printed on failure.
    EXPECT_EQ(0, memcmp(&value, &out, sizeof(T))) << JSONFormOf(value);
}

TEST(JSONValueForms, TextOfTheFixedLayouts)
{
    EXPECT_EQ(R"({"v":{"x":1.0,"y":2.0,"z":3.0}})", JSONFormOf(Vector3f(1, 2, 3)));
    EXPECT_EQ(R"({"v":{"x":1.0,"y":2.0}})", JSONFormOf(Vector2f(1, 2)));
    EXPECT_EQ(R"({"v":{"x":1.0,"y":2.0,"z":3.0,"w":4.0}})", JSONFormOf(Vector4f(1, 2, 3, 4)));
    EXPECT_EQ(R"({"v":{"x":0.0,"y":0.0,"z":0.0,"w":1.0}})", JSONFormOf(Quaternionf(0, 0, 0, 1)));
    EXPECT_EQ(R"({"v":{"r":0.5,"g":0.25,"b":0.0,"a":1.0}})", JSONFormOf(ColorRGBAf(0.5f, 0.25f, 0, 1)));
    // The byte colour is written as integers from 0 to 255, whereas the float colour above is
    // written with decimals.
    EXPECT_EQ(R"({"v":{"r":1,"g":2,"b":3,"a":255}})", JSONFormOf(ColorRGBA(1, 2, 3, 255)));
    EXPECT_EQ(R"({"v":{"m_Center":{"x":1.0,"y":2.0,"z":3.0},"m_Extent":{"x":0.5,"y":0.5,"z":0.5}}})",
              JSONFormOf(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f))));
    // The version is written as a string, ahead of the data members, for the types that carry one.
    EXPECT_EQ(R"({"v":{"serializedVersion":"2","x":1.0,"y":2.0,"width":3.0,"height":4.0}})", JSONFormOf(Rectf(1, 2, 3, 4)));
    BitField everything;
    // With all 32 bits set the text must be 4294967295; a signed write would give -1.
    everything.m_Bits = 0xFFFFFFFFu;
    EXPECT_EQ(R"({"v":{"serializedVersion":"2","m_Bits":4294967295}})", JSONFormOf(everything));
}

TEST(JSONValueForms, TextOfCurvesAndGradients)
{
    AnimationCurve empty;
    EXPECT_EQ(R"({"v":{"serializedVersion":"2","m_Curve":[],"m_PreInfinity":2,"m_PostInfinity":2,"m_RotationOrder":4}})",
              JSONFormOf(empty));
    AnimationCurve one;
    // The key has a version of its own, "3", inside the curve's "2". Its default weights are one
    // third as a float, printed with enough digits to show the rounding: 0.3333333432674408.
    one.AddKey(Keyframe(1.0f, 2.0f));
    EXPECT_EQ(R"({"v":{"serializedVersion":"2","m_Curve":[{"serializedVersion":"3","time":1.0,"value":2.0,"inSlope":0.0,)"
              R"("outSlope":0.0,"weightedMode":0,"inWeight":0.3333333432674408,"outWeight":0.3333333432674408}],)"
              R"("m_PreInfinity":2,"m_PostInfinity":2,"m_RotationOrder":4}})",
              JSONFormOf(one));

    const std::string gradient = JSONFormOf(Gradient());
    EXPECT_EQ(0u, gradient.find(R"({"v":{"serializedVersion":"2","key0":{"r":1.0,"g":1.0,"b":1.0,"a":1.0},"key1":)"));
    for (const char* member : {"\"key7\":{\"r\":0.0", "\"ctime0\":0", "\"ctime1\":65535", "\"ctime7\":0", "\"atime7\":0"})
        EXPECT_NE(std::string::npos, gradient.find(member)) << member;
    EXPECT_NE(std::string::npos, gradient.find(R"("atime7":0,"m_Mode":0,"m_NumColorKeys":2,"m_NumAlphaKeys":2}})"));
    size_t members = 0;
    // Each member name ends in a quote followed by a colon, and no string value here does, so
    // counting that pair counts the members.
    for (size_t at = gradient.find("\":"); at != std::string::npos; at = gradient.find("\":", at + 1))
        ++members;
    // The terms are "v", the version, four channels for each of eight keys, the eight key objects,
    // eight colour times, eight alpha times, and the mode with the two counts: 61 in all.
    EXPECT_EQ(1u + 1u + 8u * 4u + 8u + 8u + 8u + 3u, members);
}

TEST(JSONValueForms, ReferenceForms)
{
    EXPECT_EQ(R"({"v":{"instanceID":-12}})", WriteJSONText([](JSONWrite& writer) {
                  int32_t id = -12;
                  writer.TransferPPtr(id, "v");
              }));
    FakePersistentManager files;
    // The object has path ID 7 in "level0"; the returned id is what references to it hold in
    // memory.
    const int32_t id = files.AddObject("level0", 7, nullptr);
    auto reference = [id](JSONWrite& writer) { writer.TransferObjectReference(id, "v"); };
    // Without the flag the in-memory id itself goes into m_FileID and the path is 0. With the flag
    // the same members hold a file index and the path ID, here 0 and 7.
    EXPECT_EQ(std::string(R"({"v":{"m_FileID":)") + std::to_string(id) + R"(,"m_PathID":0}})", WriteJSONText(reference));
    EXPECT_EQ(R"({"v":{"m_FileID":0,"m_PathID":7}})", WriteJSONText(reference, kJSONObjectReferencesAsFileIdentifiers));
    EXPECT_EQ(R"({"v":{"m_FileID":0,"m_PathID":0}})", WriteJSONText([](JSONWrite& writer) { writer.TransferObjectReference(0, "v"); }));

    // Both forms use the same member names, so the text does not tell them apart. The reader has
    // to be given the flags the writer had.
    for (uint32_t flags : {0u, static_cast<uint32_t>(kJSONObjectReferencesAsFileIdentifiers)})
    {
        JSONTestReader reader(WriteJSONText(reference, flags), flags);
        // 99 is neither the null reference nor a value from the text, so a skipped read is
        // noticed.
        int32_t read = 99;
        reader->TransferScriptPPtr(read, "v");
        EXPECT_EQ(id, read) << flags;
    }
}

TEST(JSONValueForms, EveryValueReadsBackUnchanged)
{
    // Includes a denormal (1e-40f) and a number close to the largest float (3.4e38f), the two ends
    // where printing or parsing could lose the value.
    const float specials[] = {kFormNaN, kFormInfinity, -kFormInfinity, 0.1f, -0.0f, 1e-40f, 3.4e38f};
    for (float f : specials)
    {
        // Negative zero is written as 0.0.
        const float written = f == 0.0f ? 0.0f : f;
        // -0.0f == 0.0f holds, so the line above swaps it for positive zero; otherwise the sign
        // bit would fail the byte comparison.
        ExpectSameBytesAfterRoundTrip(written, 5.0f);
        ExpectSameBytesAfterRoundTrip(static_cast<double>(written), 5.0);
    }
    ExpectSameBytesAfterRoundTrip(Vector2f(kFormNaN, -kFormInfinity), Vector2f(0, 0));
    ExpectSameBytesAfterRoundTrip(Vector3f(1.25f, kFormInfinity, -3), Vector3f(0, 0, 0));
    ExpectSameBytesAfterRoundTrip(Vector4f(1, 2, kFormNaN, 4), Vector4f(0, 0, 0, 0));
    ExpectSameBytesAfterRoundTrip(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Quaternionf(0, 0, 0, 0));
    ExpectSameBytesAfterRoundTrip(ColorRGBAf(0.1f, 0.2f, kFormInfinity, 1), ColorRGBAf(0, 0, 0, 0));
    ExpectSameBytesAfterRoundTrip(ColorRGBA(0, 127, 200, 255), ColorRGBA(1, 1, 1, 1));
    ExpectSameBytesAfterRoundTrip(AABB(Vector3f(1, 2, 3), Vector3f(kFormNaN, 5, 6)), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    ExpectSameBytesAfterRoundTrip(Rectf(-1, 2.5f, kFormInfinity, 4), Rectf(0, 0, 0, 0));
    BitField mask;
    mask.m_Bits = 0xFFFFFFFFu;
    ExpectSameBytesAfterRoundTrip(mask, BitField());
    mask.m_Bits = 32;
    ExpectSameBytesAfterRoundTrip(mask, BitField());
    // The type is spelled out because the literal 0 is an int, and T would be deduced differently
    // from the two arguments.
    ExpectSameBytesAfterRoundTrip<int64_t>(std::numeric_limits<int64_t>::min(), 0);
    ExpectSameBytesAfterRoundTrip<uint64_t>(~0ull, 0);
    ExpectSameBytesAfterRoundTrip<int8_t>(-128, 0);
    ExpectSameBytesAfterRoundTrip<uint16_t>(65535, 0);

    int64_t hexValue = -2;
    int64_t hexOut = 0;
    // The meta flag selects the hexadecimal form on both sides; RoundTripJSONValue hands the same
    // flags to writer and reader.
    RoundTripJSONValue(hexValue, hexOut, kJSONHexInt64MetaFlag);
    EXPECT_EQ(-2, hexOut);
    // Covers a newline, quotes, a backslash, a control character and a three-byte UTF-8 character.
    // The "old" text must be replaced, not appended to.
    core::string text("line\n\"quoted\"\\ \x01 \xE2\x82\xAC");
    core::string textOut("old");
    RoundTripJSONValue(text, textOut);
    EXPECT_STREQ(text.c_str(), textOut.c_str());

    AnimationCurve curve;
    Keyframe weighted(0.5f, kFormNaN);
    weighted.weightedMode = kBothWeighted;
    weighted.inWeight = 0.2f;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(weighted);
    curve.SetPreInfinity(AnimationCurve::kRepeat);
    curve.SetRotationOrder(1);
    AnimationCurve curveOut;
    RoundTripJSONValue(curve, curveOut);
    // Ends the test if a key is missing, since GetKey(1) below needs two.
    ASSERT_EQ(2, curveOut.GetKeyCount());
    // Key 1 has a NaN value, which == would reject, so its bytes are compared. Key 0 holds
    // ordinary numbers and can use ==.
    EXPECT_EQ(0, memcmp(&curve.GetKey(1), &curveOut.GetKey(1), sizeof(Keyframe)));
    EXPECT_EQ(curve.GetKey(0), curveOut.GetKey(0));
    EXPECT_EQ(AnimationCurve::kRepeat, curveOut.GetPreInfinity());
    EXPECT_EQ(1, curveOut.GetRotationOrder());

    Gradient gradient;
    GradientColorKey colorKeys[3] = {{ColorRGBAf(1, 0, 0, 1), 0}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1}};
    GradientAlphaKey alphaKeys[3] = {{1, 0}, {0.25f, 0.3f}, {0, 1}};
    gradient.SetColorKeys(colorKeys, 3);
    gradient.SetAlphaKeys(alphaKeys, 3);
    gradient.SetMode(Gradient::kModeFixed);
    // Only three keys are in use, so this sets a spare one directly to show that unused keys
    // travel too.
    gradient.key7 = ColorRGBAf(kFormNaN, 1, 2, 3);
    Gradient gradientOut;
    RoundTripJSONValue(gradient, gradientOut);
    // Every key and time, used or not, and the counts; then the mode (past the padding).
    EXPECT_EQ(0, memcmp(&gradient, &gradientOut, offsetof(Gradient, m_NumAlphaKeys) + 1));
    // The byte comparison ends with the first byte of m_NumAlphaKeys, so the mode needs its own
    // check.
    EXPECT_EQ(Gradient::kModeFixed, gradientOut.GetMode());
}
}
