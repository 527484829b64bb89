#pragma once
// References from serialized objects to bytes kept in a separate resource
// file. Their paths come from data: check them with IsSafeDataPath before
// opening them.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

// Sound data and other large payloads: 64-bit offset and size.
struct StreamedResource
{
    core::string m_Source{kMemFile};
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", 1);
        transfer.Transfer(m_Offset, "m_Offset", 1);
        transfer.Transfer(m_Size, "m_Size", 1);
    }
};

// The same kind of reference with 32-bit fields (texture and mesh data).
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path{kMemFile};

    bool operator==(const StreamingInfo& other) const { return offset == other.offset && size == other.size && path == other.path; }
    bool operator!=(const StreamingInfo& other) const { return !(*this == other); }
};
