#pragma once
// Placeholder of the reference-remapping kind: it walks every field that may
// hold a reference and leaves each one as it is. The remapper replaces this
// header with the working kind (same protocol; references arrive through
// RemapInstanceID).
#include <cstdint>
#include "Runtime/Serialize/SerializeTraits.h"

struct StreamingInfo;

class PPtrRemapTransfer
{
public:
    explicit PPtrRemapTransfer(uint32_t options = 0) : m_Options(options) {}

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return true; }
    uint32_t GetOptions() const { return m_Options; }
    bool UsesFileLocalIdentifiers() const { return (m_Options & kUseFileLocalIdentifiers) != 0; }
    static constexpr bool SwapsEndianness() { return false; }
    static constexpr bool HasFailed() { return false; }

    void SetVersion(int32_t) {}
    static constexpr bool IsCurrentVersion() { return true; }
    static constexpr bool IsDataVersion(int32_t) { return false; }
    static constexpr bool IsVersionAtMost(int32_t) { return false; }
    void AddMetaFlag(uint32_t) {}

    template <class T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        if constexpr (!SerializeTraits<T>::kIsBasic)
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T>
    void TransferBasicData(T&)
    {
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t = 0)
    {
        using Element = typename SerializeTraits<Container>::value_type;
        if constexpr (!SerializeTraits<Element>::kIsBasic)
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }
    void TransferTypelessDataSize(uint32_t&, const char*, uint32_t = 0) {}
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    void TransferStreamingInfo(StreamingInfo&, const char*) {}
    void Align() {}

    // One object reference met by the walk.
    void RemapInstanceID(int32_t&) {}

    template <class T>
    void TransferRoot(T& object, const char*)
    {
        object.Transfer(*this);
    }

private:
    uint32_t m_Options;
};
