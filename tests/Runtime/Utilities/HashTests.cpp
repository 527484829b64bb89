/*
 * Checks CRC-32, SpookyHash V2, CityHash64 and some small hash helpers against known results. The
 * CRC is compared with zlib at run time, while the other two algorithms are compared with tables
 * of constants. Those tables were computed over the bytes that MakeInput generates, so a change to
 * its formula invalidates every row that hashes its output. Test lengths cluster around the sizes
 * where block-based code changes path, and failure messages carry the length to identify the row.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstring>
#include <vector>
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/SpookyHashV2.h"

namespace
{
// Byte i of every test input is (7 i + 3) mod 256; reference values were
// computed with an independent implementation of each published algorithm.
std::vector<unsigned char> MakeInput(size_t length)
{
    std::vector<unsigned char> bytes(length);
    // Byte 0 is 3, byte 1 is 10, byte 36 is 255 and byte 37 wraps to 6. As 7 is odd, the sequence
    // passes through all 256 values before it repeats, so bytes that are swapped or skipped nearby
    // change the input.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

uint32_t ZlibCrc(const std::vector<unsigned char>& bytes)
{
    // An empty vector may return a null pointer. For that zlib returns its initial value 0, which
    // is also the CRC of no bytes.
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(Crc32, BothPathsMatchZlibOverManyLengths)
{
    // The lengths sit on and next to powers of two, where code that works in chunks passes from
    // its main loop to its tail. The last two leave 5 and 3 bytes over after whole 8-byte words.
    const size_t lengths[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 63, 64, 255, 256, 1000, 1023, 1024, 1025, 1031, 1055, 4097, 65536 + 5, (1 << 20) + 3};
    for (const size_t length : lengths)
    {
        const std::vector<unsigned char> bytes = MakeInput(length);
        // The two update functions differ in shape. Crc32Update changes the state in place and
        // takes a begin and end pointer, while Crc32UpdateWithTable takes a length and returns the
        // new state. Either state must go through Crc32Finish before it can be compared with zlib.
        uint32_t state = Crc32Init();
        Crc32Update(state, bytes.data(), bytes.data() + bytes.size());
        EXPECT_EQ(ZlibCrc(bytes), Crc32Finish(state)) << "length " << length;
        EXPECT_EQ(ZlibCrc(bytes), Crc32Finish(Crc32UpdateWithTable(Crc32Init(), bytes.data(), bytes.size()))) << "length " << length;
    }
}

TEST(Crc32, EmptyInputIsZero)
{
    uint32_t state = Crc32Init();
    // Two null pointers form an empty range, which must be accepted and give the CRC of no input.
    Crc32Update(state, nullptr, nullptr);
    EXPECT_EQ(0u, Crc32Finish(state));
    EXPECT_EQ(0u, Crc32Finish(Crc32UpdateWithTable(Crc32Init(), nullptr, 0)));
}

TEST(Crc32, TextAndMisalignedInputsMatchZlib)
{
    const char* const texts[] = {"a", "abc", "123456789", "The quick brown fox jumps over the lazy dog", "Base"};
    for (const char* text : texts)
    {
        const size_t length = std::strlen(text);
        const uint32_t expected = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(length)));
        EXPECT_EQ(expected, Crc32Finish(Crc32UpdateWithTable(Crc32Init(), text, length))) << text;
    }
    // This is the standard check value of CRC-32 for these nine digits. It is written out so that
    // the test has one anchor that does not come from zlib.
    EXPECT_EQ(0xCBF43926u, Crc32Finish(Crc32UpdateWithTable(Crc32Init(), "123456789", 9)));

    const std::vector<unsigned char> bytes = MakeInput(300);
    // Offsets 1 to 7 move the start through the positions inside an 8-byte word, while the end
    // stays fixed, so the length shrinks from 299 to 293.
    for (size_t offset = 1; offset < 8; ++offset)
    {
        const uint32_t expected = static_cast<uint32_t>(crc32(0, bytes.data() + offset, static_cast<uInt>(bytes.size() - offset)));
        uint32_t state = Crc32Init();
        Crc32Update(state, bytes.data() + offset, bytes.data() + bytes.size());
        EXPECT_EQ(expected, Crc32Finish(state)) << "offset " << offset;
    }
}

TEST(Crc32, UpdatesInPiecesEqualOneUpdate)
{
    const std::vector<unsigned char> bytes = MakeInput(1000);
    uint32_t state = Crc32Init();
    const unsigned char* p = bytes.data();
    // The pieces must add up to the 1000 bytes of input, or the final comparison covers a
    // different range. They also make later updates start at odd places, such as offsets 1, 25 and
    // 125.
    const size_t pieces[] = {1, 3, 8, 13, 100, 875};
    for (const size_t piece : pieces)
    {
        Crc32Update(state, p, p + piece);
        p += piece;
    }
    // Crc32Finish is applied once, after the last piece. The running state between pieces is not
    // yet a finished CRC.
    EXPECT_EQ(ZlibCrc(bytes), Crc32Finish(state));
}

TEST(Crc32, TableIsTheReflectedPolynomialTable)
{
    const uint32_t* table = GetCrc32Table();
    EXPECT_EQ(0u, table[0]);
    EXPECT_EQ(0x77073096u, table[1]);
    // Entry 128 is the polynomial itself: seven right shifts bring the single set bit down to
    // position 0, and the eighth step shifts it out and xors the polynomial in.
    EXPECT_EQ(0xEDB88320u, table[128]);
    EXPECT_EQ(0x2D02EF8Du, table[255]);
}

struct SpookyCase
{
    size_t length;
    uint64_t seed1;
    uint64_t seed2;
    uint64_t hash1;
    uint64_t hash2;
};

TEST(SpookyHashV2, MatchesReferenceValues)
{
    // Each length appears twice, with zero seeds and with a nonzero pair. SpookyHash changes from
    // its short to its long routine at 192 bytes, so 191, 192 and 193 straddle that switch. 287
    // and 288 straddle three whole 96-byte blocks.
    const SpookyCase cases[] = {
        {0, 0x0000000000000000ull, 0x0000000000000000ull, 0x232706FC6BF50919ull, 0x8B72EE65B4E851C7ull},
        {0, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x9650BC819F542799ull, 0xF0D126948B81E07Full},
        {1, 0x0000000000000000ull, 0x0000000000000000ull, 0x4B87FA4C899CFF30ull, 0x81B68B651A1176A5ull},
        {1, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x6ADE68F26E400C16ull, 0x457DDD82C25DC1AAull},
        {15, 0x0000000000000000ull, 0x0000000000000000ull, 0x80FF2557A5F3FCE9ull, 0x9F9124303074ED55ull},
        {15, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x360014C17AB22875ull, 0xD95CEAF8FF2BDE85ull},
        {16, 0x0000000000000000ull, 0x0000000000000000ull, 0x996B234D7CD0C4EDull, 0x8A808F0F205DFAD7ull},
        {16, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x2791C3E8EB1CEE78ull, 0xB0F05056D78E2769ull},
        {31, 0x0000000000000000ull, 0x0000000000000000ull, 0xB8CC43D889B92E0Cull, 0x833B8C390CCC43C5ull},
        {31, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x3704407225C88FBFull, 0x6767D93025C3FD92ull},
        {32, 0x0000000000000000ull, 0x0000000000000000ull, 0xE10B9985690E40F4ull, 0x28554CF193842D36ull},
        {32, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xF9464044804C82E2ull, 0x3C5CEF32D10607AEull},
        {191, 0x0000000000000000ull, 0x0000000000000000ull, 0x5A8B556721E70004ull, 0xBFBE8BA61A7ACB43ull},
        {191, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x2B384EAED405D0CCull, 0x5448A02B3B5169EBull},
        {192, 0x0000000000000000ull, 0x0000000000000000ull, 0x4BD5231FC1B3B9CFull, 0xF70D440762D6F476ull},
        {192, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x1AB0F7A71B553F7Dull, 0x7A88093ACABA1F8Eull},
        {193, 0x0000000000000000ull, 0x0000000000000000ull, 0x898F9EBE5674B3C2ull, 0xE9529FBAF0941AA2ull},
        {193, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xB6622D3B8739037Eull, 0xD5D457611858F34Bull},
        {287, 0x0000000000000000ull, 0x0000000000000000ull, 0xEF60B12696BCB0ECull, 0x4B891C4440F99A7Cull},
        {287, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xB12F917A864B0C67ull, 0xF538CADD13C0B9B2ull},
        {288, 0x0000000000000000ull, 0x0000000000000000ull, 0x70A2EF669478AEFBull, 0x338F2A05AA705160ull},
        {288, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x254C2AB568E7F970ull, 0xDFC441D8FD14ED08ull},
        {300, 0x0000000000000000ull, 0x0000000000000000ull, 0x5FED2A2ACBDFB6A4ull, 0x11142DFA3D3E2A8Cull},
        {300, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x9C7FC24CEB776CEDull, 0xE6ACF47E978A09BAull},
        {1000, 0x0000000000000000ull, 0x0000000000000000ull, 0x85072D3218A51B05ull, 0x2412672CA9B5BF48ull},
        {1000, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x068BFBF73929F31Dull, 0xA62E6C179A74BC2Cull},
    };
    const std::vector<unsigned char> bytes = MakeInput(1000);
    for (const SpookyCase& c : cases)
    {
        // Hash128 reads its seeds from these two variables and writes the hash back into them.
        // Copies keep the table row intact for the comparison and the message.
        uint64_t seed1 = c.seed1;
        uint64_t seed2 = c.seed2;
        SpookyHash::Hash128(bytes.data(), c.length, &seed1, &seed2);
        EXPECT_EQ(c.hash1, seed1) << "length " << c.length << " seed " << c.seed1;
        EXPECT_EQ(c.hash2, seed2) << "length " << c.length << " seed " << c.seed1;
    }
}

TEST(SpookyHashV2, MatchesPublishedShortVectors)
{
    // The algorithm's own self-test: bytes i + 128, 32-bit result (low word) with seed 0.
    const uint32_t expected[] = {0x6BF50919u, 0x70DE1D26u, 0xA2B37298u};
    unsigned char bytes[3];
    for (size_t i = 0; i < 3; ++i)
        bytes[i] = static_cast<unsigned char>(i + 128);
    // The length doubles as the index into the expected values, for inputs of 0, 1 and 2 bytes.
    for (size_t length = 0; length < 3; ++length)
    {
        uint64_t seed1 = 0;
        uint64_t seed2 = 0;
        SpookyHash::Hash128(bytes, length, &seed1, &seed2);
        // The cast keeps the low 32 bits of the first half. For empty input the full value in the
        // table above is 0x232706FC6BF50919, whose low word is the first entry here.
        EXPECT_EQ(expected[length], static_cast<uint32_t>(seed1)) << "length " << length;
    }
}

TEST(SpookyHashV2, ChainingDiffersFromOneCallOverTheJoinedInput)
{
    const std::vector<unsigned char> bytes = MakeInput(300);
    uint64_t chained1 = 0;
    uint64_t chained2 = 0;
    SpookyHash::Hash128(bytes.data(), 100, &chained1, &chained2);
    // The first result becomes the seed pair of the second call. The outcome therefore depends on
    // where the input is split, and stored chained hashes stay comparable only while the split
    // points stay the same.
    SpookyHash::Hash128(bytes.data() + 100, 200, &chained1, &chained2);
    EXPECT_EQ(0xB1E7DD5E47E88F28ull, chained1);
    EXPECT_EQ(0x959BFD58F93367C7ull, chained2);

    uint64_t whole1 = 0;
    uint64_t whole2 = 0;
    SpookyHash::Hash128(bytes.data(), bytes.size(), &whole1, &whole2);
    // One equal half alone would not fail this, because only a match of both halves makes the
    // hashes equal.
    EXPECT_FALSE(chained1 == whole1 && chained2 == whole2);
}

TEST(SpookyHashV2, ReadsOnlyItsRange)
{
    // Misaligned start and a range that ends at the last byte of its buffer (ASan catches over-reads).
    const std::vector<unsigned char> bytes = MakeInput(301);
    std::vector<unsigned char> copy(bytes.begin() + 1, bytes.end());
    for (const size_t length : {size_t(5), size_t(191), size_t(300)})
    {
        uint64_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        SpookyHash::Hash128(bytes.data() + 1, length, &a1, &a2);
        // The vector holds exactly the hashed bytes, so reading one more leaves its range. Its
        // contents equal those of bytes from offset 1, so the two hashes must agree although the
        // start addresses are aligned differently.
        std::vector<unsigned char> exact(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(length));
        SpookyHash::Hash128(exact.data(), exact.size(), &b1, &b2);
        EXPECT_EQ(a1, b1);
        EXPECT_EQ(a2, b2);
    }
}

struct CityCase
{
    size_t length;
    uint64_t hash;
    uint64_t seeded; // seed 0x0123456789ABCDEF
};

TEST(CityHash64, MatchesReferenceValuesOnEveryLengthPath)
{
    // CityHash64 has separate code for up to 16, 17 to 32, 33 to 64 and more than 64 bytes, so the
    // rows at 16, 17, 32, 33, 64 and 65 straddle the switches. Rows 3, 4, 7, 8 and 9 cover the
    // splits inside the first range, and 127 to 129 surround a multiple of the 64-byte chunk used
    // for long input.
    const CityCase cases[] = {
        {0, 0x9AE16A3B2F90404Full, 0x9F48347ECC763BBAull},
        {1, 0xBEC09CC447469D8Bull, 0x23CC7EDCB1C848DDull},
        {2, 0x16F8263645A8ECF5ull, 0x394218BF96CE201Cull},
        {3, 0x40B4412E33EEFD64ull, 0x2F78DECB4CBAE62Dull},
        {4, 0xF3C7EE05197A7B92ull, 0xA9BEE3DF2B7DBAE0ull},
        {5, 0x156112F7C93E5CB3ull, 0x35F7015B61184EE2ull},
        {7, 0x4FEF0B39C12AA9A4ull, 0x59EB147CF11B258Eull},
        {8, 0x0C97ECBC1E9D2626ull, 0x7A0857BED5B32D45ull},
        {9, 0xE51CF38098A5BFFFull, 0x9BB52E93F8198C46ull},
        {15, 0x2CA35F0A039B4F1Bull, 0x2EE20AB913048E68ull},
        {16, 0x7EDA0ED8C837A168ull, 0x88E171BFD94ED428ull},
        {17, 0x3722996CF7C24B34ull, 0x2F86AD6C21091FD8ull},
        {24, 0x830356846BF66FBCull, 0xB2A9A11477EF5F2Eull},
        {31, 0xE235FF6DD2DBFE97ull, 0xA517BFCC3F3BD4D3ull},
        {32, 0x6B64EE91DE0047B2ull, 0x5CF3CD440FB4C8B2ull},
        {33, 0x0D861240F8A6C64Bull, 0x6CB945D2FD6998BDull},
        {48, 0x62CA4578415ADFD9ull, 0xD20EB6043F8F09CBull},
        {63, 0x4195AF3F87CE359Cull, 0x4BA0A7A198228A55ull},
        {64, 0x1CCEFEA99389AE75ull, 0x5F7D521A479B95BBull},
        {65, 0x6C5CC66DAD0969FCull, 0x6E3683167CE218E7ull},
        {100, 0xE6195F7A5723A33Eull, 0xE2D018653E71854Full},
        {127, 0xD41A1960023EC776ull, 0x61C1A9464F63BFA5ull},
        {128, 0xA00AE60771D2A89Eull, 0x326F725622698AB2ull},
        {129, 0xD61508DE268B9C35ull, 0xED6922CABC8957CBull},
        {200, 0x139032E1C870941Dull, 0xB4952F839682D301ull},
        {1000, 0x69EB8E65DF2D28F9ull, 0x18BAABE8469092BFull},
    };
    const std::vector<unsigned char> bytes = MakeInput(1000);
    for (const CityCase& c : cases)
    {
        EXPECT_EQ(c.hash, CityHash64(bytes.data(), c.length)) << "length " << c.length;
        EXPECT_EQ(c.seeded, CityHash64WithSeed(bytes.data(), c.length, 0x0123456789ABCDEFull)) << "length " << c.length;
    }
}

TEST(CityHash64, MatchesPublishedEmptyInputVectors)
{
    // The first row of the algorithm's own test table (empty input; seeds 1234567 and k0).
    EXPECT_EQ(0x9AE16A3B2F90404Full, CityHash64(nullptr, 0));
    // A null pointer is passed with length 0, so these results come from the seeds and the
    // algorithm's constants alone.
    EXPECT_EQ(0x75106DB890237A4Aull, CityHash64WithSeed(nullptr, 0, 1234567));
    EXPECT_EQ(0x3FEAC5F636039766ull, CityHash64WithSeeds(nullptr, 0, 1234567, 0xC3A5C85C97CB3127ull));
}

TEST(Hash128, ZeroFoldAndFromBytes)
{
    const Hash128 zero;
    // A default-constructed hash is all zero, and zero counts as not valid.
    EXPECT_FALSE(zero.IsValid());
    // The fold is the xor of the two halves: equal halves cancel to 0, and 1 xor 2 is 3. A zero
    // fold therefore does not mean that the hash itself was zero.
    EXPECT_EQ(0u, Hash128Fold64(Hash128(0x1234567890ABCDEFull, 0x1234567890ABCDEFull)));
    EXPECT_EQ(0x3ull, Hash128Fold64(Hash128(1, 2)));

    const unsigned char bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const Hash128 full = Hash128FromBytes(bytes, sizeof(bytes));
    // Only the first 16 of the 20 bytes fit, and the rest are ignored.
    EXPECT_EQ(0, std::memcmp(full.u64, bytes, 16));
    const Hash128 partial = Hash128FromBytes(bytes, 3);
    // Short input fills the first word from its low end and leaves the rest zero, so bytes 1, 2, 3
    // read as 0x030201.
    EXPECT_EQ(Hash128(0x030201ull, 0), partial);
    EXPECT_EQ(Hash128(), Hash128FromBytes(nullptr, 0));
}

TEST(HashFunctions, IntegerHashesAndBitWords)
{
    // Jenkins' 32-bit hash of 0 and 1 (independently computed).
    EXPECT_EQ(0x6B4ED927u, HashInteger32(0));
    EXPECT_EQ(0xB48681B6u, HashInteger32(1));
    // The product is formed in 64 bits and cut to its low 32.
    EXPECT_EQ(static_cast<uint32_t>(0xDEADBEEFull * 1419247029ull), HashInteger64(0xDEADBEEFull));
    // A value that is already a hash is reduced to its upper 32 bits, without further mixing.
    EXPECT_EQ(0x12345678u, HashOf64BitHash(0x123456789ABCDEF0ull));
    EXPECT_EQ(0u, BitsToWords(0));
    EXPECT_EQ(1u, BitsToWords(1));
    EXPECT_EQ(1u, BitsToWords(32));
    // The division rounds up: 32 bits fit one word, and the 33rd needs a second.
    EXPECT_EQ(2u, BitsToWords(33));
}
}
