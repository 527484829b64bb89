/*
 * Byte-based helpers that compare, search, join, split, trim, replace and format text held in C
 * strings, engine strings or spans. Case folding changes only ASCII letters, so the bytes of
 * longer UTF-8 sequences pass through untouched and the locale plays no part. Functions taking
 * plain C strings read to the NUL and expect non-null pointers. Replacement and indexed formatting
 * share a scratch buffer that stays on the stack for short text and goes to the heap for long
 * text.
 */
#include "Runtime/Utilities/Word.h"
#include <cstdarg>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/StringBuilder.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Utilities/Word";
// Scratch text below this size lives on the stack.
constexpr size_t kStackScratchSize = 2000;
constexpr int kMaxIndexedArguments = 10;

inline unsigned char FoldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Scratch memory for a copy of `length` bytes: the stack buffer when it is
// big enough, otherwise TempAlloc, freed with the scope.
class ScratchBuffer
{
public:
    // The same length must be passed here and to Get, since each uses it to choose between stack
    // and heap: 1999 bytes stay on the stack, 2000 go to the heap.
    explicit ScratchBuffer(size_t length) : m_Heap(nullptr)
    {
        if (length >= kStackScratchSize)
            m_Heap = static_cast<char*>(AllocateMemory(length, 16, kMemTempAlloc, kAllocateOptionNone, kSourceFile, __LINE__));
    }
    ~ScratchBuffer()
    {
        if (m_Heap)
            FreeMemory(m_Heap, kMemTempAlloc);
    }
    // A copy would free the same heap block a second time.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    // Null only when a heap buffer was needed and could not be had.
    char* Get(size_t length) { return length < kStackScratchSize ? m_Stack : m_Heap; }

private:
    char m_Stack[kStackScratchSize];
    char* m_Heap;
};

// Decides by the start address alone and also accepts the position just past the last character. A
// wrong yes merely costs an extra copy.
bool SpanLiesWithin(TextSpan span, const core::string& text)
{
    const char* begin = text.c_str();
    return span.data() && span.data() >= begin && span.data() <= begin + text.size();
}
}

// Compares bytes as unsigned, so those from 0x80 up sort after ASCII. Testing only *x for the end
// is enough: if b ends first, its NUL differs from *x and stops the loop.
int StrCmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y)
        ++x, ++y;
    return *x - *y;
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && FoldCase(*x) == FoldCase(*y))
        ++x, ++y;
    // The order comes from the lower-case bytes, so '_' (0x5F) sorts before every letter here,
    // while StrCmp puts it after 'Z' (0x5A).
    return FoldCase(*x) - FoldCase(*y);
}

int StrNCmp(const char* a, const char* b, size_t n)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
    {
        // Equal bytes that are both NUL return 0 here, so nothing behind the terminators is read
        // even when n is larger.
        if (x[i] != y[i] || x[i] == 0)
            return x[i] - y[i];
    }
    return 0;
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char cx = FoldCase(x[i]);
        const unsigned char cy = FoldCase(y[i]);
        if (cx != cy || cx == 0)
            return cx - cy;
    }
    return 0;
}

bool BeginsWith(const char* text, const char* prefix)
{
    // No length is needed: if the text ends first, its NUL differs from the current prefix byte
    // and the result is false. An empty prefix matches any text.
    for (; *prefix; ++text, ++prefix)
    {
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
    {
        if (FoldCase(static_cast<unsigned char>(*text)) != FoldCase(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // Without this test the subtraction below would wrap and point outside the text.
    if (textLength < suffixLength)
        return false;
    return memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (textLength < suffixLength)
        return false;
    const char* tail = text + textLength - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (FoldCase(static_cast<unsigned char>(tail[i])) != FoldCase(static_cast<unsigned char>(suffix[i])))
            return false;
    }
    return true;
}

const char* StrStr(const char* text, const char* needle)
{
    return strstr(text, needle);
}

const char* StrStrN(const char* text, const char* needle, size_t n)
{
    const size_t needleLength = strlen(needle);
    // An empty needle matches at the start, even when n is 0.
    if (needleLength == 0)
        return text;
    if (needleLength > n)
        return nullptr;
    // The last start at which the needle still fits within n bytes: n = 10 with a 3-byte needle
    // gives 7. The test above keeps the subtraction from wrapping.
    const size_t lastStart = n - needleLength;
    for (size_t i = 0; i <= lastStart; ++i)
    {
        if (text[i] == '\0')
            return nullptr;
        // A NUL of the text differs from every needle byte, so the compare
        // stops there; i + j stays below n.
        size_t j = 0;
        while (j < needleLength && text[i + j] == needle[j])
            ++j;
        if (j == needleLength)
            return text + i;
    }
    return nullptr;
}

core::string ConcatCStrings(const char* a, const char* b)
{
    const size_t la = strlen(a);
    const size_t lb = strlen(b);
    core::string result(kMemString);
    result.reserve(la + lb);
    result.assign(a, la);
    result.append(b, lb);
    return result;
}

core::string ConcatString(const core::string& a, const char* b)
{
    const size_t lb = strlen(b);
    core::string result(kMemString);
    result.reserve(a.size() + lb);
    result.assign(a.c_str(), a.size());
    result.append(b, lb);
    return result;
}

core::string ConcatWithSeparator(const core::string& a, TextSpan separator, const core::string& b)
{
    core::string result(a.get_memory_label());
    // The separator appears only between two non-empty parts, so joining "a" with an empty string
    // gives plain "a".
    const bool both = !a.empty() && !b.empty();
    result.reserve(a.size() + (both ? separator.size() : 0) + b.size());
    result.assign(a.c_str(), a.size());
    if (both)
        result.append(separator.data(), separator.size());
    result.append(b.c_str(), b.size());
    return result;
}

core::string ToLower(const core::string& text)
{
    core::string result(text.c_str(), text.size(), text.get_memory_label());
    ToLowerInPlace(result);
    return result;
}

void ToLowerInPlace(core::string& text)
{
    if (text.empty())
        return;
    char* p = text.begin();
    for (uint64_t i = 0; i < text.size(); ++i)
        p[i] = static_cast<char>(FoldCase(static_cast<unsigned char>(p[i])));
}

void CopyStringBounded(char* destination, size_t capacity, const char* source, size_t length)
{
    // With no room even for the terminator nothing is written; capacity - 1 below would wrap.
    if (capacity == 0)
        return;
    // One byte is kept for the NUL: capacity 4 and the 5 bytes of "hello" store "hel" and the
    // terminator. The memmove lets source and destination overlap.
    const size_t n = length < capacity - 1 ? length : capacity - 1;
    memmove(destination, source, n);
    destination[n] = '\0';
}

core::string Trim(TextSpan text, TextSpan characterSet)
{
    // Membership is tested byte by byte, so a multi-byte character in the set counts as its
    // separate bytes.
    auto inSet = [&](char c) { return memchr(characterSet.data(), c, characterSet.size()) != nullptr; };
    uint64_t first = 0;
    uint64_t last = text.size();
    while (first < last && inSet(text[first]))
        ++first;
    // The bound against first matters when every character is in the set: the first loop has then
    // reached last, and the result is empty.
    while (last > first && inSet(text[last - 1]))
        --last;
    return core::string(text.data() + first, last - first, kMemString);
}

namespace
{
// Calls take(begin, length) for each piece, as Split describes.
template <class Take>
void SplitPieces(TextSpan text, char separator, size_t maxPieces, Take take)
{
    const char* p = text.begin();
    const char* const end = text.end();
    if (maxPieces == 1)
    {
        if (p != end)
            take(p, static_cast<uint64_t>(end - p));
        return;
    }
    size_t taken = 0;
    while (p != end)
    {
        // The last permitted piece takes the whole remainder, separators included: "a,b,c" with
        // maxPieces 2 gives "a" and "b,c". Zero means no limit.
        if (maxPieces != 0 && taken == maxPieces - 1)
        {
            take(p, static_cast<uint64_t>(end - p));
            return;
        }
        const char* stop = static_cast<const char*>(memchr(p, separator, static_cast<size_t>(end - p)));
        if (!stop)
            stop = end;
        // Empty pieces are dropped and do not count towards the limit: ",a,,b" gives "a" and "b".
        if (stop != p)
        {
            take(p, static_cast<uint64_t>(stop - p));
            ++taken;
        }
        // After a trailing separator, stop + 1 equals end, so the loop finishes without an empty
        // last piece.
        p = stop == end ? end : stop + 1;
    }
}
}

void Split(TextSpan text, char separator, dynamic_array<core::string>& out, size_t maxPieces)
{
    SplitPieces(text, separator, maxPieces, [&](const char* begin, uint64_t length) { out.push_back(core::string(begin, length, kMemString)); });
}

void SplitToSpans(TextSpan text, char separator, dynamic_array<TextSpan>& out, size_t maxPieces)
{
    // The spans point into the source text, which must outlive them and stay unchanged.
    SplitPieces(text, separator, maxPieces, [&](const char* begin, uint64_t length) { out.push_back(TextSpan(begin, length)); });
}

core::string Join(const dynamic_array<core::string>& pieces, TextSpan separator)
{
    StringBuilder builder(kMemTempAlloc, 512);
    for (uint64_t i = 0; i < pieces.size(); ++i)
    {
        // The separator depends on position, not content, so empty pieces keep theirs: "a", "" and
        // "b" joined with "," give "a,,b".
        if (i != 0)
            builder.Append(separator);
        builder.Append(pieces[i].c_str(), pieces[i].size());
    }
    return builder.ToString();
}

// Replaces matches from left to right, beginning at start, without searching inserted text again.
// Equal lengths are overwritten in place; otherwise a new string is built and assigned at the end.
void ReplaceString(core::string& text, TextSpan oldText, TextSpan newText, uint64_t start)
{
    // An empty oldText has no match to step over, so the search loops below could not advance.
    if (oldText.empty() || start > text.size())
        return;

    // Pieces of the text itself are copied first: the text changes under them.
    const bool oldInside = SpanLiesWithin(oldText, text);
    const bool newInside = SpanLiesWithin(newText, text);
    const size_t scratchLength = (oldInside ? oldText.size() : 0) + (newInside ? newText.size() : 0);
    // One buffer holds both copies, old text first and new text behind it, which is why copy moves
    // on between the two steps.
    ScratchBuffer scratch(scratchLength);
    if (scratchLength > 0)
    {
        char* copy = scratch.Get(scratchLength);
        // Without memory for the copies the text stays as it was.
        if (!copy)
            return;
        if (oldInside)
        {
            memcpy(copy, oldText.data(), oldText.size());
            oldText = TextSpan(copy, oldText.size());
            copy += oldText.size();
        }
        if (newInside)
        {
            memcpy(copy, newText.data(), newText.size());
            newText = TextSpan(copy, newText.size());
        }
    }

    if (oldText.size() == newText.size())
    {
        if (oldText.size() == 1)
        {
            const char from = oldText[0];
            const char to = newText[0];
            if (memchr(text.c_str() + start, from, text.size() - start) == nullptr)
                return;
            char* p = text.begin();
            for (uint64_t i = start; i < text.size(); ++i)
            {
                if (p[i] == from)
                    p[i] = to;
            }
            return;
        }
        uint64_t pos = text.find(oldText.data(), start, oldText.size());
        while (pos != core::string::npos)
        {
            memcpy(text.begin() + pos, newText.data(), newText.size());
            // Continues behind the replacement so that it cannot match again: replacing "ab" with
            // "ba" in "aabb" gives "abab" and stops there.
            pos = text.find(oldText.data(), pos + oldText.size(), oldText.size());
        }
        return;
    }

    uint64_t pos = text.find(oldText.data(), start, oldText.size());
    if (pos == core::string::npos)
        return;
    core::string result(text.get_memory_label());
    result.reserve(text.size());
    // Characters before start are carried over unsearched.
    result.assign(text.c_str(), start);
    uint64_t from = start;
    while (pos != core::string::npos)
    {
        // Each round adds the gap before the match, then the new text. Replacing "-" with "--" in
        // "a-b-c" appends "a", "--", "b", "--", and the tail "c" follows after the loop. The
        // source is left alone meanwhile, so the found positions stay valid.
        result.append(text.c_str() + from, pos - from);
        result.append(newText.data(), newText.size());
        from = pos + oldText.size();
        pos = text.find(oldText.data(), from, oldText.size());
    }
    result.append(text.c_str() + from, text.size() - from);
    text = result;
}

bool HasURLScheme(TextSpan text)
{
    uint64_t i = 0;
    while (i < text.size() && IsAsciiLetter(text[i]))
        ++i;
    if (i == 0 || text.size() - i < 3)
        return false;
    return text[i] == ':' && text[i + 1] == '/' && text[i + 2] == '/';
}

uint64_t FindInSpan(TextSpan span, const char* text, uint64_t pos, uint64_t n)
{
    constexpr uint64_t kNotFound = ~uint64_t(0);
    // Answered before any range check, so an empty search returns pos even beyond the span. It
    // also keeps n - 1 below from wrapping.
    if (n == 0)
        return pos;
    // The position is tested first; otherwise the subtraction could wrap and let an outside
    // position through.
    if (pos > span.size() || span.size() - pos < n)
        return kNotFound;
    const uint64_t last = span.size() - n;
    for (uint64_t i = pos; i <= last; ++i)
    {
        // The first byte filters candidates cheaply before the rest is compared.
        if (span[i] == text[0] && memcmp(span.data() + i + 1, text + 1, n - 1) == 0)
            return i;
    }
    return kNotFound;
}

namespace
{
// Borrowed argument pointers with their lengths, measured once because the template is expanded
// twice. Only the first count entries are set.
struct IndexedArguments
{
    const char* text[kMaxIndexedArguments];
    size_t length[kMaxIndexedArguments];
    int count;
};

// Position just after the next '}' at or after p, or the end of the template
// when it ends inside the placeholder.
const char* SkipPastClosingBrace(const char* p)
{
    while (*p && *p != '}')
        ++p;
    return *p ? p + 1 : p;
}

// Expands the template into `out` (when non-null) and returns the length.
// Both passes walk the same way, so the measured length is what is written.
size_t ExpandIndexed(const char* format, const IndexedArguments& args, char* out)
{
    size_t length = 0;
    auto write = [&](const char* text, size_t n) {
        if (out)
            memcpy(out + length, text, n);
        length += n;
    };
    const char* p = format;
    while (*p)
    {
        // Doubled braces are handled before placeholders, so "{{0}}" comes out as the literal
        // "{0}".
        if (p[0] == '{' && p[1] == '{')
        {
            write("{", 1);
            p += 2;
            continue;
        }
        if (p[0] == '}' && p[1] == '}')
        {
            write("}", 1);
            p += 2;
            continue;
        }
        // A single '}' outside a placeholder also lands here and is copied unchanged.
        if (p[0] != '{')
        {
            write(p, 1);
            ++p;
            continue;
        }
        const char* const open = p;
        const char* const next = SkipPastClosingBrace(p + 1);
        // Only the digit right after the brace selects the argument; the rest up to '}' is
        // skipped, so "{1:x}" inserts argument 1. An index without an argument is copied
        // literally, and a placeholder that does not start with a digit produces nothing.
        if (p[1] >= '0' && p[1] <= '9')
        {
            const int index = p[1] - '0';
            if (index < args.count)
                write(args.text[index], args.length[index]);
            else
                write(open, static_cast<size_t>(next - open));
        }
        p = next;
    }
    return length;
}
}

core::string FormatIndexed(const char* format, ...)
{
    IndexedArguments args;
    args.count = 0;
    va_list list;
    va_start(list, format);
    // Reading stops at a null pointer or after ten arguments, so a call with fewer than ten must
    // end its list with a null const char*.
    while (args.count < kMaxIndexedArguments)
    {
        const char* argument = va_arg(list, const char*);
        if (!argument)
            break;
        args.text[args.count] = argument;
        args.length[args.count] = strlen(argument);
        ++args.count;
    }
    va_end(list);

    // Without arguments the template is returned unexpanded, so doubled braces stay doubled.
    if (args.count == 0)
        return core::string(format, kMemString);

    // The first pass only measures: "{0}-{1}" with "ab" and "c" gives 4. The second pass writes
    // exactly that many bytes and no NUL, so the result is built with an explicit length.
    const size_t length = ExpandIndexed(format, args, nullptr);
    ScratchBuffer scratch(length);
    char* buffer = scratch.Get(length);
    // When scratch memory runs out the caller gets an empty string.
    if (!buffer)
        return core::string(kMemString);
    ExpandIndexed(format, args, buffer);
    return core::string(buffer, length, kMemString);
}
