#pragma once
// The fast reader: fields in declaration order from a CachedReader, for data
// that has exactly the running layout. Every count is checked against the
// bytes left in the reader's range before anything is allocated: a negative
// count or one that cannot fit raises the reader's out-of-bounds flag (one
// logged corruption error) and leaves the container empty. From then on every
// read delivers zeros and nothing past the range is touched.
#include <cstdint>
#include <optional>
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "Runtime/Serialize/SerializationCaching/ExternalMemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

class ManagedReferencesRegistry;
struct StreamingInfo;

class BinaryReadTransfer
{
public:
    // The creator binds GetCachedReader with InitRead and, after the object's
    // transfer, compares End's position with the expected end.
    explicit BinaryReadTransfer(uint32_t options = 0, MemLabelId label = kMemDefault);
    // Reads from the caller's bytes, which must outlive the transfer.
    BinaryReadTransfer(uint32_t options, const void* data, uint64_t size, MemLabelId label = kMemDefault);
    BinaryReadTransfer(const BinaryReadTransfer&) = delete;
    BinaryReadTransfer& operator=(const BinaryReadTransfer&) = delete;

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return false; }
    uint32_t GetOptions() const { return m_Options; }
    // The registry of objects held by reference in the script object whose
    // fields run over this transfer; set for the length of that run.
    ManagedReferencesRegistry* GetManagedReferencesRegistry() const { return m_ManagedReferencesRegistry; }
    void SetManagedReferencesRegistry(ManagedReferencesRegistry* registry) { m_ManagedReferencesRegistry = registry; }
    bool UsesFileLocalIdentifiers() const { return (m_Options & kUseFileLocalIdentifiers) != 0; }
    static constexpr bool SwapsEndianness() { return false; }
    // The memory label of the object being filled.
    MemLabelId GetMemoryLabel() const { return m_ObjectLabel; }

    // The data has the running layout by construction.
    void SetVersion(int32_t) {}
    static constexpr bool IsCurrentVersion() { return true; }
    static constexpr bool IsDataVersion(int32_t) { return false; }
    static constexpr bool IsVersionAtMost(int32_t) { return false; }
    void AddMetaFlag(uint32_t) {}

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0);
    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            m_Stream.Read(&byte, 1);
            data = byte != 0;
        }
        else
        {
            m_Stream.Read(&data, sizeof(T));
        }
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0);

    void TransferInt32(int32_t& value, const char*) { m_Stream.Read(&value, sizeof(value)); }
    void ReadDirect(void* dst, int32_t length) { m_Stream.Read(dst, static_cast<uint64_t>(length)); }
    // Reads an i32 count and checks count × elementSize against the bytes
    // left; false (flag raised, count 0) when it cannot be satisfied.
    bool ReadCount(int32_t& count, uint64_t elementSize);
    // The check of ReadCount on a count already read.
    bool CheckCount(int32_t count, uint64_t elementSize);

    // The size is checked like a byte count; a null destination skips the bytes.
    void TransferTypelessDataSize(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(uint32_t size, void* data);
    // With a destination, the streamed range is read into it (StreamingInfoData.h).
    void TransferStreamingInfo(StreamingInfo& info, const char* name, dynamic_array<uint8_t>* destination = nullptr);

    void Align() { m_Stream.Align4(); }
    // Gives up the rest of the object's data: the reader stands at the end of
    // its range, as if every byte had been read.
    void MoveToEndOfData() { m_Stream.SetPosition(m_Stream.GetRangeEnd()); }

    template <class T>
    void TransferRoot(T& object, const char*)
    {
        object.Transfer(*this);
    }

    CachedReader& GetCachedReader() { return m_Stream; }
    bool HasFailed() const { return m_Stream.IsOutOfBounds(); }
    uint64_t GetPosition() const { return m_Stream.GetPosition(); }
    uint64_t End() { return m_Stream.End(); }

private:
    uint32_t m_Options;
    ManagedReferencesRegistry* m_ManagedReferencesRegistry = nullptr;
    MemLabelId m_ObjectLabel;
    // Declared before the stream, which unlocks its block in the source when
    // it is destroyed: the source must outlive it.
    std::optional<ExternalMemoryCacheReader> m_OwnedSource;
    CachedReader m_Stream;
};

template <class T>
void BinaryReadTransfer::Transfer(T& data, const char*, uint32_t)
{
    SerializeTraits<T>::Transfer(data, *this);
}

template <class T>
void BinaryReadTransfer::TransferWithTypeString(T& data, const char*, const char*, uint32_t)
{
    SerializeTraits<T>::Transfer(data, *this);
}

template <class Container>
void BinaryReadTransfer::TransferSTLStyleArray(Container& data, uint32_t)
{
    using Element = typename SerializeTraits<Container>::value_type;
    int32_t count = 0;
    m_Stream.Read(&count, sizeof(count));
    // Data that ends before the count leaves the container as it was; a count
    // that cannot be satisfied empties it.
    if (HasFailed())
        return;
    if (!CheckCount(count, kIsMemcpyArrayElement<Element> ? sizeof(Element) : MinimumSerializedSize<Element>()))
    {
        ResizeSerializedContainer(data, 0);
        return;
    }
    ResizeSerializedContainer(data, static_cast<uint64_t>(count));
    if constexpr (kIsMemcpyArrayElement<Element>)
    {
        if (count != 0)
            m_Stream.Read(data.data(), static_cast<uint64_t>(count) * sizeof(Element));
    }
    else
    {
        for (Element& element : data)
        {
            Transfer(element, "data");
            if (HasFailed())
                break;
        }
    }
    if (HasFailed())
        ResizeSerializedContainer(data, 0);
}
