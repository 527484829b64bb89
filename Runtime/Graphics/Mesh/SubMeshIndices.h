#pragma once
// A sub-mesh's indices as they lie in its mesh's index buffer (2 or 4 bytes
// each), cut to those inside the buffer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

struct SubMeshIndices
{
    const uint8_t* data = nullptr;
    uint32_t indexSize = 2;
    uint32_t count = 0;

    SubMeshIndices(const SharedMeshData& payload, const SubMesh& subMesh) : indexSize(payload.GetIndexSize())
    {
        const dynamic_array<uint8_t>& buffer = payload.GetIndexBuffer();
        if (subMesh.firstByte >= buffer.size())
            return;
        data = buffer.data() + subMesh.firstByte;
        count = uint32_t(std::min<uint64_t>(subMesh.indexCount, (buffer.size() - subMesh.firstByte) / indexSize));
    }
    // Calls visit(index) for each index in order, the index size decided once.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        if (indexSize == 4)
            ForEachOfSize<uint32_t>(visit);
        else
            ForEachOfSize<uint16_t>(visit);
    }
    template <class Index, class Visit>
    void ForEachOfSize(Visit& visit) const
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            Index value;
            std::memcpy(&value, data + size_t(i) * sizeof(Index), sizeof(Index));
            visit(uint32_t(value));
        }
    }
    uint32_t operator[](uint32_t i) const
    {
        if (indexSize == 4)
        {
            uint32_t value;
            std::memcpy(&value, data + size_t(i) * 4, 4);
            return value;
        }
        uint16_t value;
        std::memcpy(&value, data + size_t(i) * 2, 2);
        return value;
    }
};
