/*
 * Cuts the #ifdef blocks of one define out of shader source and takes reflected uniform names
 * apart, all by plain substring search. The extraction moves forward through the source, sending
 * the body of each complete block to the result and the text between blocks to the remainder; a
 * depth counter pairs the opening tag with its own #endif. The two name routines work
 * independently of it, and nothing here keeps state between calls.
 */
#include "Runtime/GfxDevice/ShaderSourceHelpers.h"
#include <cstring>
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr const char kEndifMarker[] = "#endif";
// The array size counts the terminator, so this is 6.
constexpr size_t kEndifLength = sizeof(kEndifMarker) - 1;

bool IsShaderSourceSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The "#endif" closing a block whose body starts at from; npos when unterminated.
size_t FindMatchingEndif(const core::string& source, size_t from)
{
    int depth = 1;
    size_t search = from;
    for (;;)
    {
        const size_t endif = source.find(kEndifMarker, search);
        if (endif == core::string::npos)
            return core::string::npos;
        // This also matches #ifdef and #ifndef but not #endif, so one search finds all nested
        // openings.
        const size_t nestedIf = source.find("#if", search);
        // The marker that comes first decides. In " A #if B #endif C #endif" the depth goes 1, 2,
        // 1, 0 and the second #endif is returned.
        if (nestedIf != core::string::npos && nestedIf < endif)
        {
            ++depth;
            search = nestedIf + 1;
            continue;
        }
        if (--depth == 0)
            return endif;
        search = endif + 1;
    }
}

// A decimal index of digits only, within the int range; "0" alone reads as 0.
bool ReadStructArrayIndex(const char* text, size_t length, int32_t& out)
{
    if (length == 0 || (length > 1 && text[0] == '0'))
        return false;
    int64_t value = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        // Testing after each digit keeps value small enough that the next multiplication cannot
        // overflow 64 bits.
        if (value > INT32_MAX)
            return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}
}

core::string ExtractShaderStageSource(const char* defineName, const core::string& source, core::string* remainder)
{
    core::string tag("#ifdef ");
    tag.append(defineName);
    core::string result;
    core::string rest;
    size_t position = 0;
    size_t previousEnd = 0;
    for (;;)
    {
        const size_t found = source.find(tag.c_str(), position);
        if (found == core::string::npos)
            break;
        const size_t body = found + tag.size();
        // Keeps a define FOO from matching "#ifdef FOO_BAR", and keeps the index in range when the
        // tag ends the source.
        if (body >= source.size() || !IsShaderSourceSpace(source[body]))
        {
            position = found + 1;
            continue;
        }
        const size_t endif = FindMatchingEndif(source, body);
        if (endif == core::string::npos)
            break;
        result.append(source.c_str() + body, endif - body);
        // previousEnd lies one past position, so a tag directly behind an #endif gives found <
        // previousEnd; the unsigned subtraction would then wrap.
        if (found > previousEnd)
            rest.append(source.c_str() + previousEnd, found - previousEnd);
        // Also drops the character after #endif, usually the line break. This can land one past
        // the end of the source, hence the comparison before the tail is copied.
        previousEnd = endif + kEndifLength + 1;
        position = endif + kEndifLength;
    }
    if (remainder)
    {
        // A matched body holds at least the whitespace checked above, so an empty result means
        // that no complete block was found.
        if (result.empty())
            rest = source;
        else if (previousEnd < source.size())
            rest.append(source.c_str() + previousEnd, source.size() - previousEnd);
        *remainder = rest;
    }
    return result;
}

bool IsArrayUniformName(const char* name, size_t length, int32_t arraySize, bool* endsWithFirstIndex)
{
    // The length test must come first: it keeps the comparison from starting before the name.
    const bool firstIndex = length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithFirstIndex)
        *endsWithFirstIndex = firstIndex;
    return firstIndex || arraySize > 1;
}

bool ParseStructArrayMemberName(const char* name, core::string& structName, core::string& memberName, int32_t& index,
                                core::string& error)
{
    const char* member = std::strstr(name, "].");
    if (member)
    {
        if (std::strstr(member + 2, "]."))
        {
            error = Format("struct parameter '%s' has nested arrays", name);
            return true;
        }
        const char* open = std::strchr(name, '[');
        int32_t value = 0;
        // For "S[3].M" the bracket is at 1 and "]." at 3, leaving one character, "3". "S[1][2].M"
        // leaves "1][2", which fails as a non-digit.
        if (!open || open > member || !ReadStructArrayIndex(open + 1, static_cast<size_t>(member - open - 1), value))
        {
            error = Format("array index of struct parameter '%s' cannot be recognized", name);
            return true;
        }
        structName.assign(name, static_cast<size_t>(open - name));
        memberName.assign(member + 2);
        index = value;
        return true;
    }
    const char* array = std::strstr(name, "Array.");
    if (!array)
        return false;
    // The 5 keeps "Array" in the struct name: "SArray.M" gives length 6, and the member starts at
    // 7, behind the dot.
    const size_t structLength = static_cast<size_t>(array - name) + 5;
    structName.assign(name, structLength);
    memberName.assign(name + structLength + 1);
    index = 0;
    return true;
}
