#pragma once
// Placeholder of the tolerant reader: it reads nothing, so every field keeps
// its value. The tolerant reader replaces this header with the working kind
// (same protocol, plus BeginTransfer/EndTransfer with stored-tree lookups).
#include <cstdint>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

struct StreamingInfo;

class SafeBinaryRead
{
public:
    SafeBinaryRead() : m_Options(0) {}

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return false; }
    uint32_t GetOptions() const { return m_Options; }
    bool UsesFileLocalIdentifiers() const { return (m_Options & kUseFileLocalIdentifiers) != 0; }
    bool SwapsEndianness() const { return (m_Options & kSwapEndianness) != 0; }
    static constexpr bool HasFailed() { return false; }

    void SetVersion(int32_t) {}
    static constexpr bool IsCurrentVersion() { return true; }
    static constexpr bool IsDataVersion(int32_t) { return false; }
    static constexpr bool IsVersionAtMost(int32_t) { return false; }
    void AddMetaFlag(uint32_t) {}

    // 0: the field is not stored.
    int32_t BeginTransfer(const char*, const char*, ConversionFunction* outConversion, bool)
    {
        if (outConversion)
            *outConversion = nullptr;
        return 0;
    }
    void EndTransfer() {}
    int32_t BeginArrayTransfer(const char*, const char*, int32_t&) { return 0; }
    void EndArrayTransfer() {}

    template <class T>
    void Transfer(T&, const char*, uint32_t = 0)
    {
    }
    template <class T>
    void TransferWithTypeString(T&, const char*, const char*, uint32_t = 0)
    {
    }
    template <class T>
    void TransferBasicData(T&)
    {
    }
    template <class Container>
    void TransferSTLStyleArray(Container&, uint32_t = 0)
    {
    }
    void TransferTypelessDataSize(uint32_t& size, const char*, uint32_t = 0) { size = 0; }
    void TransferTypelessDataBytes(uint32_t, void*) {}
    void TransferStreamingInfo(StreamingInfo&, const char*) {}
    void Align() {}

    template <class T>
    void TransferRoot(T&, const char*)
    {
    }

private:
    uint32_t m_Options;
};
