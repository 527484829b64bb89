#include "Modules/JSONSerialize/Public/JSONScalarRules.h"
#include <cstring>

namespace
{
// A number outside the field's exact range: compared before any cast, so
// that NaN and the infinities have defined results.
uint32_t SaturateToUInt32(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

bool IsDecimalSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal text in unsigned arithmetic: an overflow wraps.
template <class Unsigned>
Unsigned ParseDecimal(const char* text)
{
    while (IsDecimalSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    Unsigned value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = static_cast<Unsigned>(value * 10u + static_cast<Unsigned>(*text - '0'));
    return negative ? static_cast<Unsigned>(Unsigned(0) - value) : value;
}

// Sign, digits, an optional fraction; no exponent, no leading blanks.
float ParseFloatText(const char* text)
{
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    double value = 0.0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10.0 + (*text - '0');
    if (*text == '.')
    {
        double scale = 0.1;
        for (++text; *text >= '0' && *text <= '9'; ++text, scale *= 0.1)
            value += (*text - '0') * scale;
    }
    return static_cast<float>(negative ? -value : value);
}

bool EqualsIgnoringCase(const char* text, const char* word)
{
    for (; *word; ++text, ++word)
    {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *word)
            return false;
    }
    return *text == '\0';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseHexInt64(const JSONValue& value, uint64_t& bits)
{
    const char* text = value.GetString();
    if (strnlen(text, value.GetStringLength()) != 16)
        return false;
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
    {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    memcpy(&bits, bytes, sizeof(bits));
    return true;
}
} // namespace

uint32_t JSONToInteger32Bits(const JSONValue& value, bool isSigned, bool textAsBool, bool boolAsNumber)
{
    if (value.IsNumber())
    {
        if (isSigned)
            return value.IsInt() ? static_cast<uint32_t>(value.GetInt()) : SaturateToUInt32(value.GetDouble());
        return value.IsUint() ? value.GetUint() : SaturateToUInt32(value.GetDouble());
    }
    if (value.IsString())
    {
        const char* text = value.GetString();
        if (textAsBool && EqualsIgnoringCase(text, "true"))
            return 1;
        if (textAsBool && EqualsIgnoringCase(text, "false"))
            return 0;
        return ParseDecimal<uint32_t>(text);
    }
    if (value.IsBool())
        return boolAsNumber && value.GetBool() ? 1 : 0;
    return 0;
}

bool JSONToInteger64Bits(const JSONValue& value, bool isSigned, bool hexText, uint64_t& bits)
{
    if (hexText)
        return value.IsString() && ParseHexInt64(value, bits);
    if (value.IsNumber())
    {
        if (isSigned && value.IsInt64())
            bits = static_cast<uint64_t>(value.GetInt64());
        else if (!isSigned && value.IsUint64())
            bits = value.GetUint64();
        else
            bits = SaturateToUInt32(value.GetDouble());
        return true;
    }
    if (value.IsString())
    {
        bits = ParseDecimal<uint64_t>(value.GetString());
        return true;
    }
    return false;
}

float JSONToFloat(const JSONValue& value)
{
    if (value.IsNumber())
        return static_cast<float>(value.GetDouble());
    if (value.IsString())
        return ParseFloatText(value.GetString());
    return 0.0f;
}

double JSONToDouble(const JSONValue& value)
{
    if (value.IsNumber())
        return value.GetDouble();
    if (value.IsString())
        return ParseFloatText(value.GetString());
    return 0.0;
}

bool JSONToBool(const JSONValue& value)
{
    if (value.IsBool())
        return value.GetBool();
    if (value.IsNumber())
    {
        if (value.IsUint64())
            return value.GetUint64() != 0;
        if (value.IsInt64())
            return value.GetInt64() != 0;
        return value.GetDouble() != 0.0;
    }
    if (value.IsString())
        return EqualsIgnoringCase(value.GetString(), "true");
    return false;
}
