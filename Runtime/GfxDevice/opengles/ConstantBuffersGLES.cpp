/*
 * Holds the CPU copies of uniform buffers and moves changed ones into pooled GL buffers before a
 * draw. Records are appended and stay until destruction, so an index remains valid for the
 * object's life, while a second array sorted by key serves lookups. Writes set a dirty flag,
 * UploadDirty clears it after refreshing the storage and binds the result, and MarkUsed then
 * records the use of that storage. Releasing storage keeps the CPU copies, from which the next
 * upload rebuilds it.
 */
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
const char* const kConstantBuffersGLESFile = "Runtime/GfxDevice/opengles/ConstantBuffersGLES";
// The pool usage of uniform buffers: rewritten often.
constexpr int32_t kUniformBufferUsage = 10;

uint32_t SizeOf(uint64_t key)
{
    // The key carries its own size: 64 bytes under name 5 is 0x0000004000000005, and shifting
    // right by 32 gives back 64.
    return static_cast<uint32_t>(key >> 32);
}
} // namespace

ConstantBuffersGLES::~ConstantBuffersGLES()
{
    // Must come before the records are freed, since the pool buffers are reached through them.
    ReleaseStorage();
    for (Record* record : m_Records)
    {
        record->~Record();
        FreeMemory(record, kMemGfxDevice);
    }
}

ConstantBuffersGLES::Record* ConstantBuffersGLES::At(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Records.size() ? m_Records[static_cast<size_t>(index)] : nullptr;
}

int32_t ConstantBuffersGLES::Find(uint64_t key) const
{
    const KeyIndex* found = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), key, [](const KeyIndex& a, uint64_t k) { return a.key < k; });
    return found != m_Sorted.end() && found->key == key ? found->index : -1;
}

int32_t ConstantBuffersGLES::FindOrCreate(uint64_t key, const void* data, uint32_t size)
{
    const int32_t existing = Find(key);
    if (existing >= 0)
    {
        // Data longer than the key's size is cut to fit; otherwise SetData would reject the whole
        // write as out of range.
        if (data)
            SetData(existing, 0, data, std::min(size, SizeOf(key)));
        // Set even when the bytes are equal or no data is given, so a repeated request forces an
        // upload.
        m_Records[static_cast<size_t>(existing)]->dirty = true;
        return existing;
    }
    void* memory = AllocateMemory(sizeof(Record), alignof(Record), kMemGfxDevice, 0, kConstantBuffersGLESFile, __LINE__);
    if (!memory)
        return -1;
    Record* record = new (memory) Record();
    record->key = key;
    // Sized by the key and not by the size argument; when the data is shorter, the rest stays
    // zero.
    record->data.resize_zeroed(SizeOf(key));
    if (data)
        std::memcpy(record->data.data(), data, std::min(size, SizeOf(key)));
    const int32_t index = static_cast<int32_t>(m_Records.size());
    m_Records.push_back(record);
    const KeyIndex entry{key, index};
    // The insert shifts entries of the sorted array, but each carries its record index, so indices
    // already handed out do not change.
    m_Sorted.insert(std::lower_bound(m_Sorted.begin(), m_Sorted.end(), key, [](const KeyIndex& a, uint64_t k) { return a.key < k; }), entry);
    return index;
}

void ConstantBuffersGLES::SetData(int32_t index, uint32_t offset, const void* data, uint32_t size)
{
    Record* record = At(index);
    // The sum is made in 64 bits so that it cannot wrap: offset 0xFFFFFFF0 with size 32 would come
    // to 16 in 32 bits and pass the test.
    if (!record || !data || static_cast<uint64_t>(offset) + size > record->data.size())
        return;
    uint8_t* target = record->data.data() + offset;
    // The common single value is compared as one word.
    const bool same = size == 4 ? std::memcmp(target, data, 4) == 0 : std::memcmp(target, data, size) == 0;
    if (same)
        return;
    std::memcpy(target, data, size);
    record->dirty = true;
}

void ConstantBuffersGLES::ClearBindings()
{
    for (Record* record : m_Records)
        record->binding = -1;
}

void ConstantBuffersGLES::SetBinding(int32_t index, int32_t binding)
{
    // A point outside the available slots is stored as -1, which means unbound, so UploadDirty can
    // pass any non-negative value straight to GL.
    if (Record* record = At(index))
        record->binding = static_cast<int16_t>(binding >= 0 && binding < kGLESUniformBufferSlots ? binding : -1);
}

void ConstantBuffersGLES::Remap(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (oldKeys[i] == newKeys[i])
            continue;
        const int32_t from = Find(oldKeys[i]);
        // Creates the new key's buffer even when the old key has none; in that case there is no
        // binding to hand over. The old buffer is found by index, which stays valid if this call
        // grows the record list.
        const int32_t to = FindOrCreate(newKeys[i], nullptr, SizeOf(newKeys[i]));
        if (from < 0 || to < 0)
            continue;
        m_Records[static_cast<size_t>(to)]->binding = m_Records[static_cast<size_t>(from)]->binding;
        // Cleared so that two records do not claim one binding point, where the later in the list
        // would win.
        m_Records[static_cast<size_t>(from)]->binding = -1;
    }
}

void ConstantBuffersGLES::Link(uint64_t left, uint64_t right, uint64_t combined)
{
    const int32_t leftIndex = FindOrCreate(left, nullptr, SizeOf(left));
    const int32_t rightIndex = FindOrCreate(right, nullptr, SizeOf(right));
    const int32_t combinedIndex = FindOrCreate(combined, nullptr, SizeOf(combined));
    if (leftIndex < 0 || rightIndex < 0 || combinedIndex < 0)
        return;
    Record& record = *m_Records[static_cast<size_t>(combinedIndex)];
    // Stored as indices, so the combined record follows later changes to either eye's data without
    // copying them.
    record.eyeSources[0] = leftIndex;
    record.eyeSources[1] = rightIndex;
}

void ConstantBuffersGLES::UploadDirty(ApiGLES& api, int32_t eye, bool skipShared)
{
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    for (Record* listed : m_Records)
    {
        // Two records are in play: the listed one supplies the binding point, the used one the
        // data and GL buffer. With sources {3, 4} and eye 1, record 4 is uploaded and bound at the
        // combined record's point. For any other eye value both are the same record.
        Record* used = listed;
        if (eye == 0 || eye == 1)
        {
            if (skipShared && listed->eyeSources[0] >= 0 && listed->eyeSources[0] == listed->eyeSources[1])
                continue;
            if (listed->eyeSources[eye] >= 0)
                used = m_Records[static_cast<size_t>(listed->eyeSources[eye])];
        }
        if (used->dirty)
        {
            const int64_t size = static_cast<int64_t>(used->data.size());
            // Overwriting storage the GPU may still be reading could stall the draw, so the buffer
            // goes back to the pool and another is acquired. The GL name can change here, which is
            // why binding comes after the upload.
            if (used->buffer && used->buffer->IsInFlight())
            {
                pool.Release(used->buffer);
                used->buffer = nullptr;
            }
            if (!used->buffer)
                used->buffer = pool.Acquire(size, kUniformBufferUsage, false);
            if (used->buffer && size > 0)
                used->buffer->Upload(0, size, used->data.data());
            used->dirty = false;
        }
        // Done for clean records too, since the point may have last held another eye's buffer.
        if (listed->binding >= 0 && used->buffer)
            api.BindUniformBuffer(listed->binding, used->buffer->GetName());
    }
}

void ConstantBuffersGLES::MarkUsed()
{
    for (Record* record : m_Records)
    {
        if (record->binding < 0)
            continue;
        // The eye last drawn is not known here, so both sources are marked along with the record's
        // own buffer.
        for (int32_t source : record->eyeSources)
            if (source >= 0 && m_Records[static_cast<size_t>(source)]->buffer)
                m_Records[static_cast<size_t>(source)]->buffer->RecordUse();
        if (record->buffer)
            record->buffer->RecordUse();
    }
}

void ConstantBuffersGLES::ReleaseStorage()
{
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    for (Record* record : m_Records)
    {
        pool.Release(record->buffer);
        record->buffer = nullptr;
        // The contents went with the GL buffer, so the next UploadDirty must fill a new one from
        // the CPU copy.
        record->dirty = true;
    }
}

bool ConstantBuffersGLES::IsDirty(int32_t index) const
{
    const Record* record = At(index);
    return record && record->dirty;
}

int32_t ConstantBuffersGLES::GetBinding(int32_t index) const
{
    const Record* record = At(index);
    return record ? record->binding : -1;
}

const uint8_t* ConstantBuffersGLES::GetData(int32_t index) const
{
    const Record* record = At(index);
    return record ? record->data.data() : nullptr;
}

uint32_t ConstantBuffersGLES::GetBufferName(int32_t index) const
{
    const Record* record = At(index);
    return record && record->buffer ? record->buffer->GetName() : 0;
}
