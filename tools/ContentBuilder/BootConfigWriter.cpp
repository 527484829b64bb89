/*
 * Joins key and value pairs into the text of the boot config, checking each pair before its line
 * is added and stopping at the first bad one.
 */
#include "tools/ContentBuilder/BootConfigWriter.h"
#include <cctype>

namespace
{
bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* CheckText(const std::string& text, bool isKey)
{
    for (char c : text)
    {
        if (IsLineEnd(c))
            return "holds a line end";
        if (isKey && c == '=')
            return "holds '='";
    }
    // An empty value passes, and front() and back() are not called on it. The cast keeps bytes
    // above 127 from reaching isspace as negative numbers.
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) || (isKey && std::isspace(static_cast<unsigned char>(text.front())))))
        return "starts or ends with white space";
    return nullptr;
}
}

bool FormatBootConfig(const BootConfigEntries& entries, std::string& out, std::string& error)
{
    out.clear();
    for (const auto& [key, value] : entries)
    {
        if (key.empty())
        {
            error = "a boot setting has an empty key";
            return false;
        }
        if (const char* fault = CheckText(key, true))
        {
            error = "boot setting key '" + key + "' " + fault;
            return false;
        }
        // A value may hold '=', as the key cannot: "a" with "b=c" gives "a=b=c", where the first
        // '=' still separates them.
        if (const char* fault = CheckText(value, false))
        {
            error = "the value of boot setting '" + key + "' " + fault;
            return false;
        }
        out += key + "=" + value + "\n";
    }
    return true;
}
