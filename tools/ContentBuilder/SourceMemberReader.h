/*
 * Turns parsed JSON values into floats, integers, flags, texts, named numbers and instance IDs,
 * checking each against what the caller expects. A check returns true, or false with the shared
 * error filled through Fail, so callers can chain checks and stop at the first false. Members
 * rejects unknown names but does not demand that a known one is present; that stays with the
 * caller. Floats relies on Number for its entries, and Reference leaves the lookup to the
 * resolver.
 */
#pragma once
// Reading the members of a building member ("clip", "controller"): checked
// kinds and ranges, each fault reported at its source line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include "tools/ContentBuilder/JsonSource.h"
#include "tools/ContentBuilder/ObjectFields.h"

namespace SourceMemberReading
{
struct NamedNumber
{
    const char* name;
    int32_t value;
};
template <size_t N>
bool IsOneOf(const std::string& name, const char* const (&names)[N])
{
    return std::find_if(std::begin(names), std::end(names), [&](const char* known) { return name == known; }) != std::end(names);
}

// Holds only references, so file, error and resolver have to outlive the reader.
struct SourceMemberReader
{
    const std::string& file;
    ContentError& error;
    ReferenceResolver& resolver;

    bool Fail(int32_t line, const std::string& message)
    {
        error = {file, line, message};
        return false;
    }

    template <size_t N>
    bool Members(const JsonValue& object, const char* what, const char* const (&known)[N])
    {
        if (object.kind != JsonValue::kObject)
            return Fail(object.line, std::string(what) + " is an object");
        for (const JsonMember& member : object.members)
        {
            if (!IsOneOf(member.name, known))
                return Fail(member.value.line, "unknown member '" + member.name + "' of " + what);
        }
        return true;
    }

    bool Number(const JsonValue& value, const char* what, float& out)
    {
        // Finiteness is tested after narrowing: 1e39 is finite as a double but not as a float, and
        // is refused.
        if (value.kind != JsonValue::kNumber || !std::isfinite(float(value.real)))
            return Fail(value.line, std::string("\"") + what + "\" takes a finite number");
        out = float(value.real);
        return true;
    }

    bool Integer(const JsonValue& value, const char* what, int64_t low, int64_t high, int32_t& out)
    {
        // low and high have to fit int32_t, because the result is narrowed without a further
        // check. A non-negative value is also compared as unsigned, which refuses one beyond the
        // int64_t range whatever signedValue holds for it.
        if (value.kind != JsonValue::kNumber || !value.isInteger || value.signedValue < low || value.signedValue > high ||
            (!value.isNegative && value.unsignedValue > uint64_t(high)))
            return Fail(value.line, std::string("\"") + what + "\" takes an integer from " + std::to_string(low) + " to " + std::to_string(high));
        out = int32_t(value.signedValue);
        return true;
    }

    bool Boolean(const JsonValue& value, const char* what, bool& out)
    {
        if (value.kind != JsonValue::kBool)
            return Fail(value.line, std::string("\"") + what + "\" takes true or false");
        out = value.boolean;
        return true;
    }

    bool Text(const JsonValue& value, const char* what, std::string& out)
    {
        if (value.kind != JsonValue::kString)
            return Fail(value.line, std::string("\"") + what + "\" takes a text");
        out = value.text;
        return true;
    }

    template <size_t N>
    bool Named(const JsonValue& value, const char* what, const NamedNumber (&names)[N], int32_t& out)
    {
        for (const NamedNumber& named : names)
        {
            // A value that is not a text matches no name and ends in the same fault as an unknown
            // name.
            if (value.kind == JsonValue::kString && value.text == named.name)
            {
                out = named.value;
                return true;
            }
        }
        std::string known;
        for (const NamedNumber& named : names)
            known += std::string(known.empty() ? "" : ", ") + "\"" + named.name + "\"";
        return Fail(value.line, std::string("\"") + what + "\" is one of " + known);
    }

    bool Floats(const JsonValue& value, const char* what, size_t count, float* out)
    {
        if (value.kind != JsonValue::kArray || value.items.size() != count)
            return Fail(value.line, std::string("\"") + what + "\" takes an array of " + std::to_string(count) + " numbers");
        for (size_t i = 0; i < count; ++i)
        {
            // Entries before a bad one are already written, so out is not to be used after false.
            if (!Number(value.items[i], what, out[i]))
                return false;
        }
        return true;
    }

    bool Reference(const JsonValue& value, const char* targetClass, const char* what, int32_t& instanceID)
    {
        // Null is a valid reference and gives 0; the reset keeps an old ID from surviving it.
        instanceID = 0;
        if (value.kind == JsonValue::kNull)
            return true;
        std::string message;
        if (!resolver.Resolve(value, targetClass, instanceID, message))
            return Fail(value.line, std::string("\"") + what + "\": " + message);
        return true;
    }
};
} // namespace SourceMemberReading
