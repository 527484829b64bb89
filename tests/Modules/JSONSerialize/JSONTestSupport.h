#pragma once
// Shared by the JSON transfer tests: the compact or indented text of one
// writer session, and a reader over a private copy of a text.
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"

template <class Fill>
std::string WriteJSONText(Fill fill, uint32_t flags = 0, bool pretty = false)
{
    JSONWrite writer(flags);
    fill(writer);
    core::string text;
    writer.OutputToString(text, pretty);
    return std::string(text.c_str(), text.size());
}

// A reader parsing in situ over its own copy of the text.
class JSONTestReader
{
public:
    explicit JSONTestReader(const std::string& text, uint32_t flags = 0)
        : m_Text(text.begin(), text.end()), m_Reader((m_Text.push_back('\0'), m_Text.data()), flags, true)
    {
    }
    JSONRead& operator*() { return m_Reader; }
    JSONRead* operator->() { return &m_Reader; }

private:
    std::vector<char> m_Text;
    JSONRead m_Reader;
};

// Writes value under "v" and reads it back into `out`.
template <class T>
void RoundTripJSONValue(T& value, T& out, uint32_t metaFlags = 0)
{
    const std::string text = WriteJSONText([&](JSONWrite& writer) { writer.Transfer(value, "v", metaFlags); });
    JSONTestReader reader(text);
    reader->Transfer(out, "v", metaFlags);
}
