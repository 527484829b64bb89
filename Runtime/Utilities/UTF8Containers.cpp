/*
 * Runs the buffer conversions with growing strings and arrays as output. The range functions
 * enlarge the container to the worst case, convert straight into the new tail, then cut the size
 * back to what was written. The functions that replace contents empty the container first and
 * append through the same path, so the input must not lie in the output's own storage.
 */
#include "Runtime/Utilities/UTF8Containers.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
// Bytes one UTF-16 unit can become: a lone surrogate turns into U+FFFD.
constexpr uint64_t kUTF8BytesPerUTF16Unit = 3;
}

core::string& AppendUTF8Sequence(uint32_t codePoint, core::string& text)
{
    char bytes[4];
    const char* const end = EncodeUTF8Sequence(codePoint, bytes);
    for (const char* p = bytes; p < end; ++p)
        text.push_back(*p);
    return text;
}

dynamic_array<char16_t>& AppendUTF8RangeToUTF16Array(const char* begin, const char* end, dynamic_array<char16_t>& out)
{
    if (end <= begin)
        return out;
    // Kept as an index, because resizing may move the storage.
    const uint64_t start = out.size();
    out.resize_uninitialized(start + static_cast<uint64_t>(end - begin));
    char16_t* const written = UTF8RangeToUTF16Units(begin, end, out.data() + start);
    // Gives back unused room: a two-byte character reserved two units but wrote one.
    out.resize_uninitialized(static_cast<uint64_t>(written - out.data()));
    return out;
}

bool StringToUTF16Array(const core::string& text, dynamic_array<char16_t>& out)
{
    out.resize_uninitialized(0);
    out.reserve(text.size(), true);
    AppendUTF8RangeToUTF16Array(text.begin(), text.end(), out);
    return true;
}

core::string& AppendUTF16RangeToString(const char16_t* begin, const char16_t* end, core::string& text)
{
    if (end <= begin)
        return text;
    const uint64_t start = text.size();
    const uint64_t room = start + kUTF8BytesPerUTF16Unit * static_cast<uint64_t>(end - begin);
    text.resize(room, true);
    // A failed allocation leaves the string as it was.
    if (text.size() != room)
        return text;
    char* const first = text.data() + start;
    char* const last = UTF16RangeToUTF8Bytes(begin, end, first);
    text.resize(start + static_cast<uint64_t>(last - first));
    return text;
}

bool UTF16UnitsToString(const char16_t* units, int32_t count, core::string& text)
{
    text.release_storage();
    if (count <= 0)
        return true;
    // Widened before multiplying, since four times a large count would overflow 32 bits. The three
    // bytes per unit that the append asks for fit within this.
    const uint64_t worst = 4 * static_cast<uint64_t>(count);
    if (text.capacity() <= worst)
        text.reserve(worst);
    AppendUTF16RangeToString(units, units + count, text);
    return true;
}
