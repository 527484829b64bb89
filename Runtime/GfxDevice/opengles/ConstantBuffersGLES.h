#pragma once
// The OpenGL ES device's constant (uniform) buffers, one per key (byte size
// in the high 32 bits, the buffer's name id in the low): a CPU copy that
// writes change only where bytes differ, and a GL buffer from the pool that
// receives the copy before a draw when it changed. A buffer the GPU may
// still read is swapped for a fresh one rather than waited for. Stereo
// buffers draw each eye from a source buffer of their own.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class ApiGLES;
class DataBufferGLES;

inline uint64_t MakeConstantBufferKey(int32_t name, uint32_t size)
{
    return (static_cast<uint64_t>(size) << 32) | static_cast<uint32_t>(name);
}

class ConstantBuffersGLES
{
public:
    ConstantBuffersGLES() = default;
    ~ConstantBuffersGLES();
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    // The index of the key's buffer, made (zeros, or the data) when new; the
    // data, when given, is written into an existing one, which turns dirty.
    int32_t FindOrCreate(uint64_t key, const void* data, uint32_t size);
    // -1 when there is none.
    int32_t Find(uint64_t key) const;
    // Copies only bytes that differ; an index or range outside the buffer does nothing.
    void SetData(int32_t index, uint32_t offset, const void* data, uint32_t size);
    // Every buffer leaves its uniform binding point.
    void ClearBindings();
    void SetBinding(int32_t index, int32_t binding);
    // Each buffer whose key changed hands its binding point to the new one.
    void Remap(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count);
    // The combined buffer draws the left and the right eye from their own buffers.
    void Link(uint64_t left, uint64_t right, uint64_t combined);
    // Before a draw: eye 0 or 1 takes each buffer's source of that eye (and
    // with skipShared leaves out buffers whose eyes share one), 2 the buffers
    // themselves; dirty copies are uploaded, bound buffers bound.
    void UploadDirty(ApiGLES& api, int32_t eye, bool skipShared);
    // The bound buffers' GL storage is in use by the current frame.
    void MarkUsed();
    // Gives every GL buffer back to the pool; the records stay.
    void ReleaseStorage();

    int32_t GetCount() const { return static_cast<int32_t>(m_Records.size()); }
    bool IsDirty(int32_t index) const;
    int32_t GetBinding(int32_t index) const;
    const uint8_t* GetData(int32_t index) const;
    // The GL name of the buffer's storage, 0 before its first upload.
    uint32_t GetBufferName(int32_t index) const;

private:
    struct Record
    {
        uint64_t key = 0;
        // The records each eye draws from; -1 the record itself.
        int32_t eyeSources[2] = {-1, -1};
        dynamic_array<uint8_t> data{kMemGfxDevice};
        DataBufferGLES* buffer = nullptr;
        int16_t binding = -1;
        bool dirty = true;
    };
    Record* At(int32_t index) const;

    // Owned records (stable while the list grows), and their indices by key.
    dynamic_array<Record*> m_Records{kMemGfxDevice};
    struct KeyIndex
    {
        uint64_t key;
        int32_t index;
    };
    dynamic_array<KeyIndex> m_Sorted{kMemGfxDevice};
};
