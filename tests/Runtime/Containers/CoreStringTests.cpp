#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <string_view>
#include "Runtime/Containers/CoreString.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
using core::string;
constexpr uint64_t kNpos = string::npos;

// Where the string's text lives.
bool TextIsInsideObject(const string& s)
{
    const char* p = s.c_str();
    const char* self = reinterpret_cast<const char*>(&s);
    return p >= self && p < self + sizeof(string);
}

TEST(CoreString, LayoutKeepsPointerStorageSizeLabel)
{
    static_assert(sizeof(void*) == 8);
    EXPECT_EQ(40u, sizeof(string));
    static_assert(IsTriviallyRelocatable<string>::value);
}

TEST(CoreString, StorageStateFollowsLength)
{
    struct Case
    {
        size_t length;
        bool inlineText;
        uint64_t capacity;
    };
    const Case cases[] = {{0, true, 15}, {1, true, 15}, {15, true, 15}, {16, false, 16}, {100, false, 100}};
    for (const Case& c : cases)
    {
        const std::string text(c.length, 'x');
        const string s(text.c_str(), text.size(), kMemTest);
        SCOPED_TRACE(c.length);
        EXPECT_EQ(c.inlineText, s.is_inline());
        EXPECT_EQ(c.inlineText, TextIsInsideObject(s));
        EXPECT_EQ(c.capacity, s.capacity());
        EXPECT_EQ(c.length, s.size());
        EXPECT_EQ('\0', s.c_str()[c.length]);
        EXPECT_EQ(text, s.c_str());
        EXPECT_EQ(kMemTest, s.get_memory_label());
    }
}

TEST(CoreString, ConstructorsAndDefaultLabel)
{
    const char text[] = "hello world";
    const std::string standard("from std");
    const string fromC(text);
    const string fromRange(text, text + 5);
    const string fromSpan(TextSpan(text + 6, 5));
    const string fromStd(standard);
    EXPECT_EQ(kMemString, fromC.get_memory_label());
    EXPECT_TRUE(fromC == "hello world");
    EXPECT_TRUE(fromRange == "hello");
    EXPECT_TRUE(fromSpan == "world");
    EXPECT_TRUE(fromStd == "from std");
    EXPECT_TRUE(string(std::string_view("view")) == "view");

    const string labelled("abc", kMemTest);
    const string copy(labelled);
    EXPECT_EQ(kMemTest, copy.get_memory_label()); // the source's label, not the default
}

TEST(CoreString, ReserveMovesBetweenInlineAndHeap)
{
    string s("short", kMemTest);
    s.reserve(40);
    EXPECT_FALSE(s.is_inline());
    EXPECT_EQ(40u, s.capacity());
    EXPECT_TRUE(s == "short");
    s.reserve(10); // text fits inline again
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(15u, s.capacity());
    EXPECT_TRUE(s == "short");
}

TEST(CoreString, AssigningOwnSubstringKeepsCharactersWithoutAllocating)
{
    const std::string text = "0123456789abcdefghijklmnop";
    struct Case
    {
        size_t offset;
        size_t length;
        const char* expected;
    };
    const Case cases[] = {
        {0, 4, "0123"},
        {10, 6, "abcdef"},
        {20, 100, "klmnop"}, // a length past the end keeps what is there
    };
    for (const Case& c : cases)
    {
        string s(text.c_str(), kMemTest);
        const char* before = s.c_str();
        const uint64_t capacity = s.capacity();
        s.assign(s.c_str() + c.offset, c.length);
        SCOPED_TRACE(c.offset);
        EXPECT_TRUE(s == c.expected);
        EXPECT_EQ(before, s.c_str());
        EXPECT_EQ(capacity, s.capacity());
    }
}

TEST(CoreString, AppendingOwnTextAcrossGrowth)
{
    struct Case
    {
        const char* start;
        size_t offset;
        size_t length;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdefgh", 2, 4, "abcdefghcdef"},                              // stays inline
        {"0123456789abcd", 0, 14, "0123456789abcd0123456789abcd"},       // inline to heap
        {"0123456789abcdefghij", 5, 10, "0123456789abcdefghij56789abcde"}, // heap grows
    };
    for (const Case& c : cases)
    {
        string s(c.start, kMemTest);
        s.append(s.c_str() + c.offset, c.length);
        SCOPED_TRACE(c.start);
        EXPECT_TRUE(s == c.expected);
    }
}

TEST(CoreString, AppendGrowsGeometrically)
{
    string s(kMemTest);
    std::string expected;
    uint64_t growths = 0;
    uint64_t capacity = s.capacity();
    for (int i = 0; i < 1000; ++i)
    {
        s.push_back(static_cast<char>('a' + i % 26));
        expected.push_back(static_cast<char>('a' + i % 26));
        if (s.capacity() != capacity)
        {
            EXPECT_GE(s.capacity(), capacity * 2);
            capacity = s.capacity();
            ++growths;
        }
    }
    EXPECT_EQ(expected, s.c_str());
    EXPECT_LE(growths, 7u);

    const char range[] = "xyz";
    s.append(range, range + 3);
    EXPECT_EQ(1003u, s.size());
    EXPECT_EQ(0, strcmp(s.c_str() + 1000, "xyz"));
}

TEST(CoreString, NotOwnedTextIsSharedAndNeverWritten)
{
    static const char kBorrowed[] = "borrowed text that is long enough";
    const size_t length = sizeof(kBorrowed) - 1;
    char buffer[sizeof(kBorrowed)];
    memcpy(buffer, kBorrowed, sizeof(kBorrowed));

    const string borrowed(core::not_owned, buffer, length, kMemTest);
    EXPECT_FALSE(borrowed.owns_data());
    EXPECT_EQ(buffer, borrowed.c_str());
    EXPECT_EQ(length, borrowed.capacity());

    string copy(kMemString);
    copy = borrowed;
    EXPECT_FALSE(copy.owns_data());
    EXPECT_EQ(buffer, copy.c_str());

    using Write = void (*)(string&);
    const Write writes[] = {
        [](string& s) { s.resize(5); },
        [](string& s) { s.append("!", 1); },
        [](string& s) { s.erase(0, 9); },
        [](string& s) { s.begin()[0] = 'B'; },
        [](string& s) { s[1] = 'O'; },
        [](string& s) { s.replace(0, 8, "lent", 4); },
        [](string& s) { s.assign(s.c_str() + 9, 4); }, // own substring of borrowed text
        [](string& s) { s.assign(s.c_str(), 3); },
    };
    for (const Write write : writes)
    {
        string s(borrowed);
        write(s);
        EXPECT_TRUE(s.owns_data());
        EXPECT_NE(buffer, s.c_str());
        EXPECT_EQ(0, memcmp(buffer, kBorrowed, sizeof(kBorrowed)));
    }
}

TEST(CoreString, NotOwnedSliceWithoutTerminatorCopiesOnlyItsLength)
{
    const char slice[] = {'a', 'b', 'c', 'X'};
    string s(core::not_owned, slice, 3, kMemTest);
    s.begin();
    EXPECT_TRUE(s.owns_data());
    EXPECT_TRUE(s == "abc");
}

TEST(CoreString, EqualityWithCString)
{
    const string withNul("abc\0e", 5, kMemTest);
    EXPECT_FALSE(withNul == "abc");
    EXPECT_FALSE(withNul == "abc\0e");
    EXPECT_FALSE(withNul == "abcde");

    const string plain("abc");
    EXPECT_TRUE(plain == "abc");
    EXPECT_TRUE("abc" == plain);
    EXPECT_FALSE(plain == "ab");
    EXPECT_FALSE(plain == "abcd");
    EXPECT_TRUE(string() == "");
    EXPECT_TRUE(plain != "abd");
}

TEST(CoreString, OrderingIsUnsignedBytewise)
{
    struct Case
    {
        string a;
        string b;
        bool aFirst;
    };
    const Case cases[] = {
        {string("ab"), string("abc"), true},           // prefix sorts first
        {string("b"), string("abc"), false},           // greater first byte sorts after
        {string("a"), string("\xe9"), true},           // bytes above 127 are greater
        {string("abc"), string("abc"), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a.c_str());
        EXPECT_EQ(c.aFirst, c.a < c.b);
    }
}

TEST(CoreString, Find)
{
    const string s("abcabcab");
    struct Case
    {
        const char* needle;
        uint64_t pos;
        uint64_t n;
        uint64_t expected;
    };
    const Case cases[] = {
        {"abc", 0, 3, 0},
        {"abc", 1, 3, 3},
        {"cab", 0, 3, 2},
        {"ab", 6, 2, 6},
        {"abc", 6, 3, kNpos},
        {"x", 0, 1, kNpos},
        {"", 7, 0, 7},
        {"", 100, 0, 100},
        {"a", 9, 1, kNpos},
        // Positions near the all-bits value must not wrap around to a match.
        {"ab", kNpos, 2, kNpos},
        {"ab", kNpos - 1, 2, kNpos},
        {"a", kNpos, 1, kNpos},
        {"ab", 0, kNpos, kNpos},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.needle << " @" << c.pos);
        EXPECT_EQ(c.expected, s.find(c.needle, c.pos, c.n));
    }
    const string three("abc");
    EXPECT_EQ(7u, three.find("", 7, 0));
    EXPECT_EQ(3u, three.rfind("", 7, 0));
    EXPECT_EQ(2u, three.find('c'));
}

TEST(CoreString, ReverseFind)
{
    const string s("abcabcab");
    struct Case
    {
        const char* needle;
        uint64_t pos;
        uint64_t expected;
    };
    const Case cases[] = {
        {"abc", kNpos, 3}, {"abc", 2, 0}, {"ab", kNpos, 6}, {"ab", 5, 3}, {"x", kNpos, kNpos}, {"abcabcabc", kNpos, kNpos}, {"a", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.needle << " @" << c.pos);
        EXPECT_EQ(c.expected, s.rfind(c.needle, c.pos));
    }
}

TEST(CoreString, FindLastOfAndNotOf)
{
    const string path("dir/sub/file.txt");
    EXPECT_EQ(7u, path.find_last_of("/"));
    EXPECT_EQ(3u, path.find_last_of("/", 6));
    EXPECT_EQ(kNpos, path.find_last_of("/", 2));
    EXPECT_EQ(kNpos, path.find_last_of(""));
    EXPECT_EQ(12u, path.find_last_of(TextSpan("._", 1)));
    EXPECT_EQ(15u, path.find_last_not_of(""));
    EXPECT_EQ(4u, path.find_last_not_of("", 4));
    EXPECT_EQ(12u, path.find_last_not_of("txt"));
    EXPECT_EQ(kNpos, string("aaa").find_last_not_of("a"));
    EXPECT_EQ(kNpos, string().find_last_of("a"));
    EXPECT_EQ(kNpos, string().find_last_not_of(""));
}

TEST(CoreString, EraseAndReplace)
{
    string s("hello cruel world");
    s.erase(5, 6);
    EXPECT_TRUE(s == "hello world");
    s.erase(5);
    EXPECT_TRUE(s == "hello");
    s.erase(9, 1); // past the end: nothing
    EXPECT_TRUE(s == "hello");

    struct Case
    {
        uint64_t pos;
        uint64_t count;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {0, 1, "J", "Jello world"},
        {6, 5, "there, everyone", "hello there, everyone"},
        {0, 6, "", "world"},
        {5, 0, ",", "hello, world"},
        {6, kNpos, "you", "hello you"},
    };
    for (const Case& c : cases)
    {
        string r("hello world");
        r.replace(c.pos, c.count, c.text, strlen(c.text));
        SCOPED_TRACE(c.expected);
        EXPECT_TRUE(r == c.expected);
    }

    string self("abcdef");
    self.replace(1, 2, self.c_str() + 3, 3); // source inside the string
    EXPECT_TRUE(self == "adefdef");
    self.replace(0, 1, self.c_str() + 5, 100); // a length past our own text reads only what is there
    EXPECT_TRUE(self == "efdefdef");
    string longSelf(std::string(3000, 'q').c_str());
    longSelf.replace(0, 1, longSelf.c_str(), 2500); // scratch copy off the stack
    EXPECT_EQ(5499u, longSelf.size());
}

TEST(CoreString, ResizeKeepsTerminator)
{
    string s("abc");
    s.resize(2);
    EXPECT_TRUE(s == "ab");
    s.resize(40, true);
    EXPECT_EQ(40u, s.size());
    EXPECT_EQ('\0', s.c_str()[40]);
    EXPECT_GE(s.capacity(), 40u);
    s.resize(41, true);
    EXPECT_EQ(80u, s.capacity()); // doubled
}

TEST(CoreString, SwapKeepsLabels)
{
    string a("a text that lives on the heap", kMemTest);
    string b("short", kMemString);
    a.swap(b);
    EXPECT_TRUE(a == "short");
    EXPECT_TRUE(b == "a text that lives on the heap");
    EXPECT_EQ(kMemTest, a.get_memory_label());
    EXPECT_EQ(kMemString, b.get_memory_label());

    string c("another heap text of some length", kMemString);
    const char* heapText = c.c_str();
    b.swap(c); // same label: pointers exchange
    EXPECT_EQ(heapText, b.c_str());
    EXPECT_TRUE(c == "a text that lives on the heap");
}

TEST(CoreString, ConcatenationLabels)
{
    const string left("left-", kMemTest);
    const string right("right", kMemString);
    const string both = left + right;
    EXPECT_TRUE(both == "left-right");
    EXPECT_EQ(kMemTest, both.get_memory_label());
    EXPECT_EQ(kMemTest, (left + "c").get_memory_label());
    const string prefixed = "c-" + left;
    EXPECT_TRUE(prefixed == "c-left-");
    EXPECT_EQ(kMemTest, prefixed.get_memory_label());
}

TEST(CoreString, ReleaseStorageReturnsToEmptyInline)
{
    string s("long enough to be on the heap", kMemTest);
    s.release_storage();
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(0u, s.size());
    EXPECT_EQ(kMemTest, s.get_memory_label());
    EXPECT_TRUE(s == "");
}

TEST(CoreString, MoveTakesStorage)
{
    string a("heap text that is long enough", kMemTest);
    const char* text = a.c_str();
    string b(std::move(a));
    EXPECT_EQ(text, b.c_str());
    EXPECT_TRUE(a.empty());
    string c(kMemTest);
    c = std::move(b);
    EXPECT_EQ(text, c.c_str());
}

TEST(CoreString, SubstrAndSpan)
{
    const string s("hello world", kMemTest);
    EXPECT_TRUE(s.substr(6) == "world");
    EXPECT_TRUE(s.substr(0, 5) == "hello");
    EXPECT_TRUE(s.substr(20) == "");
    EXPECT_EQ(kMemTest, s.substr(1).get_memory_label());
    const TextSpan span = s;
    EXPECT_EQ(11u, span.size());
    EXPECT_EQ(s.c_str(), span.data());
}
} // namespace

namespace
{
TEST(CoreStringAllocation, InlineUpToFifteenHeapFromSixteen)
{
    const LabelAllocationWatch watch(kMemString);
    {
        const string fifteen("123456789012345");
        EXPECT_EQ(0, watch.Blocks());
        const string sixteen("1234567890123456");
        EXPECT_EQ(1, watch.Blocks());
        EXPECT_EQ(17, watch.Bytes());
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(sixteen.c_str()) % 16);
    }
    EXPECT_EQ(0, watch.Blocks());
    EXPECT_EQ(0, watch.Bytes());
}

TEST(CoreStringAllocation, OperationsThatMustNotAllocate)
{
    string heap("a text long enough for the heap", kMemTest);
    string other("another text long enough for it", kMemTest);
    static const char kBorrowed[] = "borrowed text, long enough to be on the heap";
    const string borrowed(core::not_owned, kBorrowed, sizeof(kBorrowed) - 1, kMemTest);

    const LabelAllocationWatch watch(kMemTest);
    heap.assign(heap.c_str() + 2, 20); // own substring
    heap.swap(other);                  // same label
    string copy(borrowed);             // borrowed text is shared
    string assigned(kMemTest);
    assigned = borrowed;
    string moved(std::move(other));
    EXPECT_EQ(0, watch.Blocks());
    EXPECT_EQ(0, watch.Bytes());

    copy.begin(); // writing makes a private copy
    EXPECT_EQ(1, watch.Blocks());
    EXPECT_EQ(static_cast<int64_t>(sizeof(kBorrowed)), watch.Bytes());
}

TEST(CoreStringAllocation, ReleaseAndLabelledSwapFreeUnderOwnLabels)
{
    const LabelAllocationWatch strings(kMemString);
    {
        string a("a text long enough for the heap", kMemString);
        a.release_storage();
        EXPECT_EQ(0, strings.Blocks());
        string b("b text long enough for the heap, too", kMemTest);
        a = "a new text that is long enough again";
        a.swap(b); // different labels: copies, each string keeps its label
        EXPECT_EQ(kMemString, a.get_memory_label());
        EXPECT_EQ(kMemTest, b.get_memory_label());
    }
    EXPECT_EQ(0, strings.Blocks());
    EXPECT_EQ(0, strings.Bytes());
}
} // namespace
