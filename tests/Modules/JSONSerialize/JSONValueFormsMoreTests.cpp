// The JSON forms of the integer vectors and boxes, integer rectangles,
// matrices, spherical harmonics, property names, rect offsets and GUI styles.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PropertyName.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/VectorInt.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "tests/Modules/JSONSerialize/JSONTestSupport.h"

namespace
{
// Pins the JSON text written for integer vectors, boxes, matrices, harmonics, offsets and styles,
// and checks that reading gives the same values back. Text checks go through JSONFormOfValue,
// which writes its own copy of the argument under "v"; reading checks either parse a hand-written
// text or use RoundTripJSONValue to write and read in one step. Destinations start from known
// values, so a member that was left alone can be told from one that was read. Name conversions are
// state shared between tests, so the test that registers one resets them before and after.
template <class T>
std::string JSONFormOfValue(T value)
{
    return WriteJSONText([&](JSONWrite& writer) { writer.Transfer(value, "v"); });
}

// Flat element 4 is row 0 of column 1, because m_Data is stored column by column (index = row + 4
// * column). A matrix with one element set therefore shows which name the writer gives that index.
Matrix4x4f ZeroMatrixWithElement4(float value)
{
    Matrix4x4f matrix;
    for (float& element : matrix.m_Data)
        element = 0;
    matrix.m_Data[4] = value;
    return matrix;
}

TEST(JSONValueFormsMore, TextOfTheIntegerAndMatrixForms)
{
    EXPECT_EQ(R"({"v":{"x":1,"y":-2}})", JSONFormOfValue(Vector2Int(1, -2)));
    EXPECT_EQ(R"({"v":{"x":1,"y":2,"z":3}})", JSONFormOfValue(Vector3Int(1, 2, 3)));
    EXPECT_EQ(R"({"v":{"m_Position":{"x":1,"y":2,"z":3},"m_Size":{"x":4,"y":5,"z":6}}})",
              JSONFormOfValue(BoundsInt{Vector3Int(1, 2, 3), Vector3Int(4, 5, 6)}));
    EXPECT_EQ(R"({"v":{"x":1,"y":2,"width":3,"height":4}})", JSONFormOfValue(RectInt(1, 2, 3, 4)));
    EXPECT_EQ(R"({"v":{"id":17}})", JSONFormOfValue(PropertyName{17}));
    EXPECT_EQ(R"({"v":{"m_Left":1,"m_Right":2,"m_Top":3,"m_Bottom":4}})", JSONFormOfValue(RectOffset{1, 2, 3, 4}));
    const std::string matrix = JSONFormOfValue(ZeroMatrixWithElement4(7));
    // Position 0 makes this a prefix check. The names run along a row while storage runs down a
    // column, so the 7 in m_Data[4] must appear as e01, second in the text.
    EXPECT_EQ(0u, matrix.find(R"({"v":{"e00":0.0,"e01":7.0,"e02":0.0,"e03":0.0,"e10":0.0,)"));
    EXPECT_NE(std::string::npos, matrix.find(R"("e33":0.0}})"));
    SphericalHarmonicsL2 sh;
    // Each coefficient equals its own index, so a name paired with the wrong element shows up in
    // the text.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = static_cast<float>(i);
    const std::string text = JSONFormOfValue(sh);
    // The index in a coefficient's name is padded with a space to two characters: "sh[ 0]" but
    // "sh[10]".
    EXPECT_EQ(0u, text.find(R"({"v":{"sh[ 0]":0.0,"sh[ 1]":1.0,)"));
    EXPECT_NE(std::string::npos, text.find(R"("sh[ 9]":9.0,"sh[10]":10.0,)"));
    EXPECT_NE(std::string::npos, text.find(R"("sh[26]":26.0}})"));
}

TEST(JSONValueFormsMore, MatrixAndHarmonicsMembersAreReadByTheirNames)
{
    Matrix4x4f matrix;
    // Elements start at 100 to 115, values absent from the JSON, so each one that should stay
    // untouched is recognisable.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = static_cast<float>(i + 100);
    JSONTestReader reader(R"({"v":{"e01":5,"e10":6}})");
    reader->TransferMatrix4x4f(matrix, "v");
    // e01 lands in m_Data[4] and e10 in m_Data[1]; a transposed lookup would swap the 5 and the 6.
    // The fourteen members the JSON lacks keep their start values.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i == 4 ? 5.0f : i == 1 ? 6.0f : static_cast<float>(i + 100), matrix.m_Data[i]) << i;

    SphericalHarmonicsL2 sh;
    for (float& coefficient : sh.sh)
        coefficient = 1;
    // "sh[3]" lacks the padding space, so it does not match and coefficient 3 keeps its 1. "sh[
    // 4]" matches and gives 8.
    JSONTestReader harmonics(R"({"v":{"sh[3]":9,"sh[ 4]":8}})");
    harmonics->TransferSphericalHarmonicsL2(sh, "v");
    EXPECT_EQ(1.0f, sh.sh[3]);
    EXPECT_EQ(8.0f, sh.sh[4]);
}

TEST(JSONValueFormsMore, IntegerVectorsFindFormerNamesUnderTheirStorageNames)
{
    ResetTransferNameConversionsForTests();
    // The conversion is keyed by the type name the components are read under, here "int3_storage",
    // not by the C++ name Vector3Int. With it, oldX fills x of m_Position.
    RegisterAllowNameConversion("int3_storage", "oldX", "x");
    BoundsInt bounds{Vector3Int(0, 0, 0), Vector3Int(0, 0, 0)};
    JSONTestReader reader(R"({"v":{"m_Position":{"oldX":4},"m_Size":{"z":2}}})");
    reader->TransferBoundsInt(bounds, "v");
    EXPECT_EQ(Vector3Int(4, 0, 0), bounds.m_Position);
    EXPECT_EQ(Vector3Int(0, 0, 2), bounds.m_Size);
    ResetTransferNameConversionsForTests();
}

// Fills a style with distinct values so that mixed-up members are noticed. Margin, overflow and
// clip offset keep what the constructor gave them.
GUIStyle MakeJSONTestStyle()
{
    GUIStyle style;
    style.m_Name.assign("button");
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        style.m_States[i].m_Background = 100 + i;
        style.m_States[i].m_TextColor = ColorRGBAf(0.5f, 0.25f, static_cast<float>(i), 1);
    }
    style.m_Border = RectOffset{1, 2, 3, 4};
    style.m_Padding = RectOffset{-1, 0, 0, 9};
    style.m_Font = 77;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 2;
    // The infinite y makes the round trip cover a non-finite number inside a nested value.
    style.m_ContentOffset = Vector2f(3, std::numeric_limits<float>::infinity());
    style.m_FixedWidth = 120;
    style.m_FixedHeight = 30;
    style.m_FontSize = 14;
    style.m_FontStyle = 1;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

TEST(JSONValueFormsMore, GUIStyleHasItsTwentySixMembers)
{
    const std::string text = JSONFormOfValue(MakeJSONTestStyle());
    const char* const members[] = {
        "m_Name",    "m_Normal",      "m_Hover",        "m_Active",       "m_Focused",      "m_OnNormal",   "m_OnHover",
        "m_OnActive", "m_OnFocused",  "m_Border",       "m_Margin",       "m_Padding",      "m_Overflow",   "m_Font",
        "m_FontSize", "m_FontStyle",  "m_Alignment",    "m_WordWrap",     "m_RichText",     "m_TextClipping",
        "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight", "m_StretchWidth", "m_StretchHeight"};
    // Each search starts just past the previous match, so the loop proves the order of the members
    // as well as their presence.
    size_t at = 0;
    for (const char* member : members)
    {
        // The closing quote and colon are part of the search; without them "m_Font" would also
        // match the start of "m_FontSize".
        const size_t found = text.find(std::string("\"") + member + "\":", at);
        // Must stop the test on failure: npos + 1 wraps to 0, and the next search would start
        // again from the beginning.
        ASSERT_NE(std::string::npos, found) << member;
        at = found + 1;
    }
    EXPECT_NE(std::string::npos, text.find(R"("m_Normal":{"m_Background":{"instanceID":100},"m_TextColor":{"r":0.5,)"));
    EXPECT_NE(std::string::npos, text.find(R"("m_Font":{"instanceID":77},"m_FontSize":14,)"));
    EXPECT_NE(std::string::npos, text.find(R"("m_WordWrap":true,"m_RichText":false,)"));
    EXPECT_EQ(std::string::npos, text.find("m_ClipOffset"));
    JSONTestReader reader(text);
    JSONRead::MemberScope scope;
    // Makes the object under "v" the current node, so that GetChild(member) below looks inside it.
    // EndMember with the same scope closes the level again.
    ASSERT_TRUE(reader->BeginMember("v", 0, "GUIStyle", false, scope));
    size_t count = 0;
    for (const char* member : members)
        count += reader->GetChild(member) != nullptr;
    EXPECT_EQ(26u, count);
    reader->EndMember(scope);
}

TEST(JSONValueFormsMore, GUIStyleReadsBackAndKeepsWhatTheJSONLacks)
{
    GUIStyle style = MakeJSONTestStyle();
    style.m_ClipOffset = Vector2f(5, 6);
    GUIStyle out;
    RoundTripJSONValue(style, out);
    // The clip offset is not part of the JSON, so `out` still has its constructed value instead of
    // (5, 6). The source is set to that value before the two are compared.
    style.m_ClipOffset = Vector2f(0, 0);
    EXPECT_TRUE(style == out);

    GUIStyle fresh;
    // m_Background is a bare 5 here, not an object with an instanceID, so the background stays 0.
    // Members missing from the text keep the defaults of a new style, such as rich text being on.
    JSONTestReader reader(R"({"v":{"m_Name":"a","m_Hover":{"m_Background":5},"m_Font":{"instanceID":3}}})");
    reader->TransferGUIStyle(fresh, "v");
    EXPECT_STREQ("a", fresh.m_Name.c_str());
    EXPECT_TRUE(fresh.m_RichText);
    EXPECT_TRUE(fresh.m_StretchWidth);
    EXPECT_FALSE(fresh.m_StretchHeight);
    EXPECT_EQ(0, fresh.m_States[1].m_Background);
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), fresh.m_States[1].m_TextColor);
    EXPECT_EQ(3, fresh.m_Font);
}

TEST(JSONValueFormsMore, EveryValueReadsBackUnchanged)
{
    // Both arguments are copies: `start` is overwritten by the read while the caller's objects
    // stay as they were. Comparing bytes lets a NaN match itself, which == would not.
    auto same = [](auto value, auto start) {
        RoundTripJSONValue(value, start);
        EXPECT_EQ(0, memcmp(&value, &start, sizeof(value))) << JSONFormOfValue(value);
    };
    same(Vector2Int(std::numeric_limits<int32_t>::min(), 7), Vector2Int(0, 0));
    same(Vector3Int(1, -2, std::numeric_limits<int32_t>::max()), Vector3Int(0, 0, 0));
    same(BoundsInt{Vector3Int(1, 2, 3), Vector3Int(-4, 5, 6)}, BoundsInt{Vector3Int(0, 0, 0), Vector3Int(0, 0, 0)});
    same(RectInt(-1, 2, 300, 4), RectInt(0, 0, 0, 0));
    same(PropertyName{-5}, PropertyName{0});
    same(RectOffset{1, -2, 3, 4}, RectOffset{});
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = i == 5 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(i) * 0.1f;
    Matrix4x4f matrixStart = ZeroMatrixWithElement4(0);
    same(matrix, matrixStart);
    SphericalHarmonicsL2 sh;
    SphericalHarmonicsL2 shStart;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        sh.sh[i] = i == 26 ? -std::numeric_limits<float>::infinity() : static_cast<float>(i) / 3.0f;
        shStart.sh[i] = 0;
    }
    same(sh, shStart);
}
}
