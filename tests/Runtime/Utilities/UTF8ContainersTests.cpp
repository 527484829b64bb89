/*
 * Tests the conversions that write into engine strings and arrays rather than raw buffers. Some
 * calls replace the contents and others append, and the checks cover the converted text as well as
 * capacity, storage address and live blocks. Those checks pin down how much is reserved and when
 * memory is reused.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/UTF8Containers.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
std::string Text(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

TEST(UTF8Containers, StringsReserveFourBytesPerUnitFromFourUnitsOn)
{
    struct Case
    {
        std::u16string units;
        std::string bytes;
        uint64_t capacity;
    };
    // Room is reserved at four bytes per unit: three units need 12 and stay inline, four need 16
    // and go to the heap. The last case has four units because its final character is a surrogate
    // pair. In the third, the surrogates are in the wrong order, so both are replaced.
    const Case cases[] = {
        {u"", "", core::string::kInlineCapacity},
        {u"abc", "abc", core::string::kInlineCapacity},
        {{char16_t(0xDC00), char16_t(0xD800), u'x'}, "\xEF\xBF\xBD\xEF\xBF\xBDx", core::string::kInlineCapacity},
        {u"abcd", "abcd", 16},
        {u"\u00E9\u20AC\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 16},
    };
    LabelAllocationWatch watch(kMemTest);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // A heap block from before is released, whatever is converted.
        core::string text("previous text, long enough for the heap", kMemTest);
        EXPECT_TRUE(UTF16UnitsToString(c.units.data(), static_cast<int32_t>(c.units.size()), text));
        EXPECT_EQ(c.bytes, Text(text));
        EXPECT_EQ(c.capacity, text.capacity());
        // Inline text owns no block, so the initial heap text must have been freed.
        EXPECT_EQ(c.capacity == core::string::kInlineCapacity ? 0 : 1, watch.Blocks());
    }
}

TEST(UTF8Containers, AppendsKeepWhatWasThere)
{
    core::string text("x");
    // The high surrogate ends the range without a partner and becomes a replacement.
    const char16_t mixed[] = {u'\u00E9', char16_t(0xD800)};
    AppendUTF16RangeToString(mixed, mixed + 2, text);
    EXPECT_EQ("x\xC3\xA9\xEF\xBF\xBD", Text(text));
    for (const uint32_t codePoint : {0x41u, 0x20ACu, 0x1F600u})
        AppendUTF8Sequence(codePoint, text);
    EXPECT_EQ("x\xC3\xA9\xEF\xBF\xBD" "A\xE2\x82\xAC\xF0\x9F\x98\x80", Text(text));

    // Character-by-character appends grow geometrically, not by one step each.
    core::string many;
    const char16_t euro[] = {u'\u20AC'};
    for (int i = 0; i < 1000; ++i)
        AppendUTF16RangeToString(euro, euro + 1, many);
    EXPECT_EQ(3000u, many.size());
    // 1000 appends of three bytes give 3000, and the capacity must stay below twice that.
    EXPECT_LT(many.capacity(), 6000u);

    dynamic_array<char16_t> units(kMemTest);
    units.push_back(u'#');
    const char bytes[] = "\xC3\xA9\xF0\x9F\x98\x80\x80";
    // Seven bytes leave out the terminator: two, then four, then a stray continuation byte.
    AppendUTF8RangeToUTF16Array(bytes, bytes + 7, units);
    EXPECT_EQ((std::u16string{u'#', u'\u00E9', char16_t(0xD83D), char16_t(0xDE00), char16_t(0xFFFD)}),
              std::u16string(units.data(), units.size()));
}

TEST(UTF8Containers, StringToUTF16ArrayReplacesTheContentsAndKeepsTheStorage)
{
    dynamic_array<char16_t> units(kMemTest);
    units.resize_filled(40, u'#');
    // Both later conversions fit in the 40 units, so the address must not change, even for empty
    // text.
    const char16_t* const storage = units.data();
    EXPECT_TRUE(StringToUTF16Array(core::string("h\xC3\xA9llo"), units));
    EXPECT_EQ(std::u16string(u"h\u00E9llo"), std::u16string(units.data(), units.size()));
    EXPECT_EQ(storage, units.data());
    EXPECT_TRUE(StringToUTF16Array(core::string(), units));
    EXPECT_EQ(0u, units.size());
    EXPECT_EQ(storage, units.data());

    dynamic_array<char16_t> fresh(kMemTest);
    EXPECT_TRUE(StringToUTF16Array(core::string("a much longer text than the inline buffer holds"), fresh));
    EXPECT_EQ(47u, fresh.size());
    // A fresh array gets one unit per byte of text, with no spare room.
    EXPECT_EQ(47u, fresh.capacity());
}
} // namespace
