#pragma once
// System.Text.Encoding: the text encodings scripts name (UTF-8, UTF-16 in
// either byte order, US-ASCII, ISO-8859-1), looked up by their web names and
// aliases, turning strings into bytes and back.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Platform/Kavex/KavexObject.h"

namespace System::Text
{
struct Encoding : KavexObject
{
    int32_t m_CodePage;
};
} // namespace System::Text

System::Text::Encoding* CorlibEncodingUTF8();
// The encoding of that name (case ignored), or null with the message of the failed lookup.
System::Text::Encoding* CorlibEncodingFind(const std::string& name, std::string& error);
// "utf-8", "utf-16", "utf-16BE", "us-ascii", "iso-8859-1".
const char* CorlibEncodingWebName(const System::Text::Encoding* encoding);
// Null text gives an empty array. Characters the encoding lacks become '?'.
KavexArrayOf<uint8_t>* CorlibEncodingGetBytes(const System::Text::Encoding* encoding, const KavexString* text);
// Malformed sequences become U+FFFD.
KavexString* CorlibEncodingGetString(const System::Text::Encoding* encoding, const uint8_t* bytes, size_t count);
// UTF-8 of a string (lone surrogates as U+FFFD) and a string of UTF-8 bytes.
std::string CorlibStringToUTF8(const KavexString* text);
KavexString* CorlibStringFromUTF8(const std::string& text);
