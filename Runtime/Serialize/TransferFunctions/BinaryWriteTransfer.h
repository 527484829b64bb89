#pragma once
// The fast writer: fields in declaration order, in the running byte order,
// with no names and no padding except where a class aligns, onto a
// CachedWriter. The stream position counts from the start of the sink.
#include <cstdint>
#include <optional>
#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"

class ManagedReferencesRegistry;
struct StreamingInfo;

class BinaryWriteTransfer
{
public:
    // The platform code meaning "the running platform".
    static constexpr int32_t kRunningPlatform = -2;

    // The creator binds GetCachedWriter with InitWrite and, after the
    // object's transfer, finishes with CachedWriter::CompleteWriting.
    explicit BinaryWriteTransfer(uint32_t options = 0, int32_t targetPlatform = kRunningPlatform);
    // Writes into `output`, which holds exactly the written bytes after
    // CompleteWriting (called by the destructor when the creator does not).
    BinaryWriteTransfer(uint32_t options, dynamic_array<uint8_t>& output, int32_t targetPlatform = kRunningPlatform);
    ~BinaryWriteTransfer();
    BinaryWriteTransfer(const BinaryWriteTransfer&) = delete;
    BinaryWriteTransfer& operator=(const BinaryWriteTransfer&) = delete;

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapping() { return false; }
    uint32_t GetOptions() const { return m_Options; }
    // The registry of objects held by reference in the script object whose
    // fields run over this transfer; set for the length of that run.
    ManagedReferencesRegistry* GetManagedReferencesRegistry() const { return m_ManagedReferencesRegistry; }
    void SetManagedReferencesRegistry(ManagedReferencesRegistry* registry) { m_ManagedReferencesRegistry = registry; }
    bool UsesFileLocalIdentifiers() const { return (m_Options & kUseFileLocalIdentifiers) != 0; }
    static constexpr bool SwapsEndianness() { return false; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    // A writer has nothing to fail on inside the transfer.
    static constexpr bool HasFailed() { return false; }

    // The stream carries no versions: the data is always the running layout.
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
        m_Stream.Write(&data, sizeof(T));
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0);

    void TransferTypelessDataSize(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(uint32_t size, const void* data);
    void TransferStreamingInfo(StreamingInfo& info, const char* name);

    void Align() { m_Stream.Align4(); }
    void WriteDirect(const void* data, uint64_t size) { m_Stream.Write(data, size); }

    template <class T>
    void TransferRoot(T& object, const char*)
    {
        object.Transfer(*this);
    }

    CachedWriter& GetCachedWriter() { return m_Stream; }
    uint64_t GetPosition() const { return m_Stream.GetPosition(); }
    // Ends a write into a byte array; false when the sink failed. Later
    // calls answer the first result.
    bool CompleteWriting();

private:
    uint32_t m_Options;
    ManagedReferencesRegistry* m_ManagedReferencesRegistry = nullptr;
    CachedWriter m_Stream;
    int32_t m_TargetPlatform;
    std::optional<MemoryCacheWriter> m_OwnedSink;
    bool m_Completed;
    bool m_CompleteResult;
};

template <class T>
void BinaryWriteTransfer::Transfer(T& data, const char*, uint32_t)
{
    SerializeTraits<T>::Transfer(data, *this);
}

template <class T>
void BinaryWriteTransfer::TransferWithTypeString(T& data, const char*, const char*, uint32_t)
{
    SerializeTraits<T>::Transfer(data, *this);
}

template <class Container>
void BinaryWriteTransfer::TransferSTLStyleArray(Container& data, uint32_t)
{
    using Element = typename SerializeTraits<Container>::value_type;
    int32_t count = static_cast<int32_t>(data.size());
    m_Stream.Write(&count, sizeof(count));
    if constexpr (kIsMemcpyArrayElement<Element>)
    {
        m_Stream.Write(data.data(), static_cast<uint64_t>(count) * sizeof(Element));
    }
    else
    {
        for (Element& element : data)
            Transfer(element, "data");
    }
}
