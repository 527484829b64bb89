// The reader's value rules for numbers, truth values and text.
#include <cstdio>
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONScalarRules.h"

namespace
{
// Turns the node the reader stands on, m_Current, into one C++ value for ReadValue and for
// composite readers that walk elements themselves. The integer readers take raw bits from the
// shared conversion rules, chosen by signedness and by the current level's meta flags, and then
// fit them to the field. Text can be made from a node of any JSON type. No lookup happens here, so
// a member or element must already be current.
template <class T>
T ToWidth(uint32_t bits)
{
    // Keeps the low bits and does not clamp: 300 (0x12C) becomes 44 (0x2C) as uint8_t.
    return static_cast<T>(bits);
}
} // namespace

void JSONRead::ReadInt32(int32_t& value)
{
    value = ToWidth<int32_t>(JSONToInteger32Bits(*m_Current, true, false, false));
}

void JSONRead::ReadSInt16(int16_t& value)
{
    value = ToWidth<int16_t>(JSONToInteger32Bits(*m_Current, true, false, false));
}

void JSONRead::ReadSInt8(int8_t& value)
{
    value = ToWidth<int8_t>(JSONToInteger32Bits(*m_Current, true, false, false));
}

void JSONRead::ReadUInt8(uint8_t& value)
{
    // The flag is read from the innermost level, so it has to be in force before the value is
    // read; the signed readers do not consult it.
    const bool isBool = (GetEffectiveMetaFlags() & kTreatIntegerValueAsBoolean) != 0;
    value = ToWidth<uint8_t>(JSONToInteger32Bits(*m_Current, false, isBool, isBool));
}

void JSONRead::ReadUInt16(uint16_t& value)
{
    const bool isBool = (GetEffectiveMetaFlags() & kTreatIntegerValueAsBoolean) != 0;
    value = ToWidth<uint16_t>(JSONToInteger32Bits(*m_Current, false, isBool, false));
}

void JSONRead::ReadUInt32(uint32_t& value)
{
    const bool isBool = (GetEffectiveMetaFlags() & kTreatIntegerValueAsBoolean) != 0;
    value = JSONToInteger32Bits(*m_Current, false, isBool, false);
}

void JSONRead::ReadSInt64(int64_t& value)
{
    // Unlike the narrower integer readers, this conversion can refuse a node, and the field then
    // keeps its old value.
    uint64_t bits = 0;
    if (JSONToInteger64Bits(*m_Current, true, (GetEffectiveMetaFlags() & kJSONHexInt64MetaFlag) != 0, bits))
        value = static_cast<int64_t>(bits);
}

void JSONRead::ReadUInt64(uint64_t& value)
{
    uint64_t bits = 0;
    if (JSONToInteger64Bits(*m_Current, false, (GetEffectiveMetaFlags() & kJSONHexInt64MetaFlag) != 0, bits))
        value = bits;
}

void JSONRead::ReadFloat(float& value)
{
    value = JSONToFloat(*m_Current);
}

void JSONRead::ReadDouble(double& value)
{
    value = JSONToDouble(*m_Current);
}

void JSONRead::ReadBool(bool& value)
{
    value = JSONToBool(*m_Current);
}

void JSONRead::ReadString(core::string& value)
{
    const JSONValue& node = *m_Current;
    if (node.IsString())
    {
        // The text ends at the first embedded NUL: a decoded length of 5 with a NUL at index 2
        // gives two characters.
        value.assign(node.GetString(), strnlen(node.GetString(), node.GetStringLength()));
        return;
    }
    if (node.IsBool())
    {
        value.assign(node.GetBool() ? "true" : "false");
        return;
    }
    // Null, objects and arrays replace the old text with an empty one.
    if (!node.IsNumber())
    {
        value.assign("", 0);
        return;
    }
    // A double prints with six decimals: up to 309 digits before the point.
    char text[400];
    // One number can pass several of these tests, so the order decides: 7 prints through the first
    // branch, 3000000000 fails IsInt and prints as unsigned, and 1.5 reaches the last and prints
    // as 1.500000.
    if (node.IsInt())
        snprintf(text, sizeof(text), "%i", node.GetInt());
    else if (node.IsUint())
        snprintf(text, sizeof(text), "%u", node.GetUint());
    else if (node.IsInt64())
        snprintf(text, sizeof(text), "%lli", static_cast<long long>(node.GetInt64()));
    else if (node.IsUint64())
        snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(node.GetUint64()));
    else
        snprintf(text, sizeof(text), "%f", node.GetDouble());
    value.assign(text);
}
