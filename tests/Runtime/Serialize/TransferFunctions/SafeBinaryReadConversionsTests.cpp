/*
 * Checks the conversions that let the tolerant reader load a stored value into a field of another
 * type. Convert lays out one stored value with a matching tree, opens a reader over them, runs the
 * registered conversion on the open field and returns the raw bits, which the tests compare with
 * results worked out by Mask and Extend. The conversion table and the placeholder types for
 * unknown class ids are shared by the whole process, so the fixture resets both around each test
 * and leaves the conversions registered.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/StoredClassTypes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "tests/Runtime/Serialize/SerializationCaching/FakeBlockSource.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{

struct TypeInfo
{
    const char* name;
    uint32_t width;
    // Decides whether Extend copies the top bit upwards; it has no effect on how the value is
    // stored.
    bool isSigned;
};
// SInt64 is left out here but is among the running types, because no conversion from it is
// expected.
const TypeInfo kStoredIntegers[] = {
    {"UInt64", 8, false}, {"int", 4, true},    {"unsigned int", 4, false}, {"UInt16", 2, false},
    {"SInt16", 2, true},  {"UInt8", 1, false}, {"SInt8", 1, true},         {"bool", 1, false},
};
const TypeInfo kRunningIntegers[] = {
    {"UInt64", 8, false}, {"SInt64", 8, true},  {"int", 4, true},   {"unsigned int", 4, false}, {"UInt16", 2, false},
    {"SInt16", 2, true},  {"UInt8", 1, false}, {"SInt8", 1, true}, {"bool", 1, false},
};

// Runs the registered conversion (stored, running) on one stored value of
// `width` bytes and returns the running field's bytes (zero above its width).
uint64_t Convert(const char* storedType, uint32_t width, uint64_t storedBits, const char* runningType, bool bigEndian = false)
{
    // A missing pair fails the expectation and yields 0, so the calling test goes on with its
    // other cases.
    ConversionFunction conversion = SafeBinaryRead::FindConversion(storedType, runningType);
    EXPECT_NE(nullptr, conversion) << storedType << " -> " << runningType;
    if (!conversion)
        return 0;
    StoredBytes bytes(bigEndian);
    bytes.Put<uint32_t>(0xAAAAAAAAu); // the value does not start at the object's first byte
    // The casts keep the low bytes of the pattern: 0x0123456789ABCDEF at width 2 is stored as
    // 0xCDEF.
    switch (width)
    {
    case 1: bytes.Put(static_cast<uint8_t>(storedBits)); break;
    case 2: bytes.Put(static_cast<uint16_t>(storedBits)); break;
    case 4: bytes.Put(static_cast<uint32_t>(storedBits)); break;
    default: bytes.Put(storedBits); break;
    }
    // The tree must describe the same layout as the bytes above: the pad at 0 and the value at 4.
    StoredTreeBuilder padded;
    padded.Open("Base", "Thing").Leaf("pad", "unsigned int", 4).Leaf("v", storedType, static_cast<int32_t>(width)).Close();

    FakeBlockSource source(bytes.Bytes().size(), 64);
    source.m_Bytes = bytes.Bytes();
    SafeBinaryRead reader;
    // The swap flag has to agree with the byte order StoredBytes wrote in, or the value would be
    // read reversed.
    reader.Init(padded.Root(), 0, static_cast<int64_t>(source.m_Bytes.size()), bigEndian ? static_cast<uint32_t>(kSwapEndianness) : 0u, kMemSerialization)
        .InitRead(&source, 0, source.m_Bytes.size());
    reader.BeginTransfer("Base", "Thing", nullptr, true);
    // Starts at zero because a conversion to a narrow type fills only that type's bytes, and
    // callers compare all 64 bits.
    uint64_t out = 0;
    EXPECT_NE(SafeBinaryRead::kNotFound, reader.BeginTransfer("v", runningType, nullptr, true));
    EXPECT_TRUE(conversion(&out, reader));
    reader.EndTransfer();
    reader.EndTransfer();
    EXPECT_FALSE(reader.IsOutOfBounds());
    return out;
}

// Width 8 is handled apart because shifting a 64-bit value by 64 is undefined. Otherwise only the
// low bytes stay: 0x12345678 at width 2 gives 0x5678.
uint64_t Mask(uint64_t value, uint32_t width) { return width >= 8 ? value : value & ((1ull << (width * 8)) - 1); }

// Widens the stored bits to 64 as the stored type would. Flipping the sign bit and subtracting it
// again copies it upwards: for SInt8, 0xFE becomes 0x7E, and less 0x80 that is 0xFFFFFFFFFFFFFFFE,
// while 2 becomes 0x82 and then 2 again.
uint64_t Extend(uint64_t bits, const TypeInfo& type)
{
    const uint64_t low = Mask(bits, type.width);
    if (!type.isSigned || type.width >= 8)
        return low;
    const uint64_t sign = 1ull << (type.width * 8 - 1);
    return (low ^ sign) - sign;
}

// The object model is up so that class ids find their registered types.
class SafeBinaryReadConversionsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The object model comes up first, and the reset before registering gives a full table
        // even after a test that shut the conversions down.
        ObjectModelTest::SetUp();
        ResetStoredClassTypesForTests();
        ResetSafeBinaryReadConversionsForTests();
        RegisterSafeBinaryReadConversions();
    }
    void TearDown() override
    {
        // Later tests in the process find the usual conversions again, whatever this test did to
        // the table. The placeholders go before the object model is torn down.
        ResetSafeBinaryReadConversionsForTests();
        RegisterSafeBinaryReadConversions();
        ResetStoredClassTypesForTests();
        ObjectModelTest::TearDown();
    }
};

TEST_F(SafeBinaryReadConversionsTest, AllPairsConvertAsTheirStoredAndRunningTypesSay)
{
    // The 72 pairs of the two integer lists, four class id types to Type*, float to double, double
    // to float and int to float make 79.
    EXPECT_EQ(79u, SafeBinaryRead::GetConversionCount());

    // Every integer pair over patterns that tell sign and zero extension,
    // truncation and the bool rule apart.
    const uint64_t patterns[] = {0, 2, 0xFEFEFEFEFEFEFEFEull, 0x8000000000000080ull, 0x0123456789ABCDEFull};
    for (const TypeInfo& stored : kStoredIntegers)
    {
        for (const TypeInfo& running : kRunningIntegers)
        {
            for (uint64_t pattern : patterns)
            {
                const uint64_t value = Extend(pattern, stored);
                // Extension follows the stored type and truncation the running one: 0x80 stored as
                // SInt8 becomes 0xFF80 in a UInt16, but stored as UInt8 it becomes 0x0080.
                uint64_t expected = Mask(value, running.width);
                // From other types bool means "not zero", so 2 becomes 1. From bool to bool the
                // byte is taken as it is, so 2 stays 2.
                if (std::strcmp(running.name, "bool") == 0)
                    expected = std::strcmp(stored.name, "bool") == 0 ? Mask(pattern, 1) : (value != 0 ? 1 : 0);
                EXPECT_EQ(expected, Convert(stored.name, stored.width, pattern, running.name))
                    << stored.name << " -> " << running.name << " of " << std::hex << pattern;
            }
        }
    }

    // The edge cases, some also from big-endian data.
    struct Case
    {
        const char* stored;
        uint32_t width;
        uint64_t bits;
        const char* running;
        bool bigEndian;
        uint64_t expected;
    };
    // Narrowing takes the low part of the value and not its first stored bytes, so 0x12345678
    // gives 0x5678 in either byte order.
    const Case cases[] = {
        {"SInt8", 1, 0xFF, "UInt64", false, 0xFFFFFFFFFFFFFFFFull},
        {"UInt8", 1, 255, "SInt8", false, 0xFF},
        {"unsigned int", 4, 0x12345678, "UInt16", false, 0x5678},
        {"unsigned int", 4, 0x12345678, "UInt16", true, 0x5678},
        {"SInt16", 2, 0xFFFE, "int", true, 0xFFFFFFFE},
        {"UInt64", 8, 0x0102030405060708ull, "unsigned int", true, 0x05060708},
        {"bool", 1, 2, "bool", false, 2},
        {"bool", 1, 2, "int", false, 2},
        {"SInt8", 1, 2, "bool", false, 1},
        {"UInt8", 1, 0x80, "bool", true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Convert(c.stored, c.width, c.bits, c.running, c.bigEndian)) << c.stored << " -> " << c.running;

    // Floating point: widening keeps the float's value, not the decimal one.
    float tenth = 0.1f;
    uint32_t tenthBits = 0;
    std::memcpy(&tenthBits, &tenth, 4);
    const uint64_t asDouble = Convert("float", 4, tenthBits, "double");
    double widened = 0;
    std::memcpy(&widened, &asDouble, 8);
    EXPECT_EQ(static_cast<double>(0.1f), widened);
    EXPECT_NE(0.1, widened);

    double precise = 1.0 / 3.0;
    uint64_t preciseBits = 0;
    std::memcpy(&preciseBits, &precise, 8);
    const uint64_t narrowedBits = Convert("double", 8, preciseBits, "float", true);
    float narrowed = 0;
    std::memcpy(&narrowed, &narrowedBits, 4);
    EXPECT_EQ(static_cast<float>(precise), narrowed);

    // This is -(2^24 + 1), which a float's 24 significant bits cannot hold. It lies midway between
    // -16777216 and -16777218, and the tie goes to the even one.
    const uint64_t fromIntBits = Convert("int", 4, static_cast<uint32_t>(-16777217), "float");
    float fromInt = 0;
    std::memcpy(&fromInt, &fromIntBits, 4);
    EXPECT_EQ(-16777216.0f, fromInt) << "rounds to nearest";

    // Pairs that are not registered.
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConversion("SInt64", "int"));
    // Registration has a direction: int to float exists, float to int does not.
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConversion("float", "int"));
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConversion("UInt8", "Type*"));
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConversion("int", "double"));
}

TEST_F(SafeBinaryReadConversionsTest, ClassIDsBecomeTypes)
{
    ResetStoredClassTypesForTests();
    const Type* known = FindTypeByClassIDGlobal(1);
    ASSERT_NE(nullptr, known) << "the object model registers class id 1";

    struct Case
    {
        const char* stored;
        uint32_t width;
        uint64_t bits;
    };
    // All bits set at the stored width means no class, for the unsigned types too, and gives a
    // null type.
    const Case nulls[] = {{"UInt16", 2, 0xFFFF}, {"SInt16", 2, 0xFFFF}, {"int", 4, 0xFFFFFFFF}, {"unsigned int", 4, 0xFFFFFFFF}};
    for (const Case& c : nulls)
        EXPECT_EQ(0u, Convert(c.stored, c.width, c.bits, "Type*")) << c.stored;
    for (const Case& c : {Case{"UInt16", 2, 1}, Case{"SInt16", 2, 1}, Case{"int", 4, 1}, Case{"unsigned int", 4, 1}})
        EXPECT_EQ(reinterpret_cast<uint64_t>(known), Convert(c.stored, c.width, c.bits, "Type*", c.width == 4)) << c.stored;

    // An unknown id gets a placeholder that keeps the id.
    const uint64_t placeholderBits = Convert("int", 4, 777001, "Type*");
    const Type* placeholder = reinterpret_cast<const Type*>(placeholderBits);
    ASSERT_NE(nullptr, placeholder);
    EXPECT_EQ(777001, placeholder->persistentTypeID);
    // The same id stored as another type finds the placeholder already made, so the count stays at
    // 1.
    EXPECT_EQ(placeholderBits, Convert("unsigned int", 4, 777001, "Type*"));
    EXPECT_EQ(1u, GetStoredPlaceholderTypeCount());
    ResetStoredClassTypesForTests();
}

TEST_F(SafeBinaryReadConversionsTest, PlaceholdersAreCapped)
{
    ResetStoredClassTypesForTests();
    const int32_t first = 880000;
    for (uint32_t i = 0; i < kMaxStoredPlaceholderTypes; ++i)
        ASSERT_NE(nullptr, FindOrCreateStoredClassType(first + static_cast<int32_t>(i))) << i;
    EXPECT_EQ(kMaxStoredPlaceholderTypes, GetStoredPlaceholderTypeCount());
    EXPECT_EQ(nullptr, FindOrCreateStoredClassType(first - 1)) << "one id too many";
    // Convert also expects the conversion to report success, so past the cap the field is read as
    // null and the read does not fail.
    EXPECT_EQ(0u, Convert("int", 4, static_cast<uint32_t>(first - 2), "Type*"));
    EXPECT_NE(nullptr, FindOrCreateStoredClassType(first)) << "ids that have one keep it";
    EXPECT_NE(nullptr, FindOrCreateStoredClassType(1)) << "registered classes are never capped";
    EXPECT_EQ(kMaxStoredPlaceholderTypes, GetStoredPlaceholderTypeCount());
    ResetStoredClassTypesForTests();
}

TEST_F(SafeBinaryReadConversionsTest, RegisteredOncePerProcess)
{
    RegisterSafeBinaryReadConversions();
    EXPECT_EQ(79u, SafeBinaryRead::GetConversionCount());
    // After this, registering does nothing until the fixture's reset in TearDown opens the table
    // again.
    ClearConversionsAtShutdown();
    EXPECT_EQ(0u, SafeBinaryRead::GetConversionCount());
    RegisterSafeBinaryReadConversions();
    EXPECT_EQ(0u, SafeBinaryRead::GetConversionCount()) << "nothing registers again after shutdown";
}
} // namespace
