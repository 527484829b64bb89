#pragma once
// A tag manager's stored form built field by field: tags, the 32 layer
// names, then the sorting layers (name, unique id).
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"

class TagManagerData
{
public:
    void Int(int32_t value) { Bytes(&value, 4); }
    void String(const char* text)
    {
        const int32_t length = static_cast<int32_t>(strlen(text));
        Int(length);
        Bytes(text, static_cast<size_t>(length));
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
    }
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
    }
    // The tag manager reads the data as its stored form.
    void ReadInto(TagManager& tags) const
    {
        BinaryReadTransfer reader(0, m_Bytes.data(), m_Bytes.size());
        tags.VirtualTransfer(reader);
    }
    std::vector<uint8_t> m_Bytes;
};
