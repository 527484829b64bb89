#pragma once
// The last value of each plain uniform of a GLSL program, as the driver
// takes it. Values are compared before they are copied, and every entry
// that really changed carries the device's parameter stamp, so that a
// program variant uploads, with glUniform calls just before a draw, only
// what changed since it last drew.
#include <cstdint>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Utilities/dynamic_array.h"

class ApiGLES;
class ConstantBuffersGLES;

class UniformCacheGLES
{
public:
    struct Entry
    {
        int32_t name = -1;
        // First word in the storage.
        int32_t offset = 0;
        uint32_t stamp = 0;
    };

    // One entry per value, its storage a quiet NaN pattern so that the first
    // value always counts as a change; each value's location (its index)
    // goes into `locations`.
    void Build(const dynamic_array<GpuValueParameter>& values, dynamic_array<int32_t>& locations);
    // `count` elements of the stream's payload for the value at the entry
    // (4 bytes each for single-column values, 16 for other vectors, 64 for
    // matrices, all floats): converted to what the driver takes and copied,
    // stamped when they differ. Shapes the driver has no call for are ignored.
    void Write(int32_t entry, const GpuValueParameter& value, const uint8_t* payload, uint32_t count, uint32_t stamp);
    // glUniform calls for the entries stamped at or after `since`, at the
    // locations (one per value, -1 not uploaded).
    void Upload(ApiGLES& api, const dynamic_array<GpuValueParameter>& values, const dynamic_array<int32_t>& locations, uint32_t since) const;

    size_t GetEntryCount() const { return m_Entries.size(); }
    const Entry& GetEntry(size_t index) const { return m_Entries[index]; }
    const uint32_t* GetWords(size_t index) const { return m_Storage.data() + m_Entries[index].offset; }

private:
    dynamic_array<Entry> m_Entries{kMemGfxDevice};
    dynamic_array<uint32_t> m_Storage{kMemGfxDevice};
};

// The same payload written into a device constant buffer at the value's
// byte offset, laid out as the uniform block keeps it.
void WriteConstantBufferValue(ConstantBuffersGLES& buffers, int32_t buffer, const GpuValueParameter& value, const uint8_t* payload,
                              uint32_t count);
