#pragma once
// The plain binary writer: fields in declaration order, little-endian, into a
// growable byte array.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

class BinaryWriteTransfer
{
public:
    BinaryWriteTransfer(uint32_t options, dynamic_array<uint8_t>& output);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapping() { return false; }
    uint32_t GetFlags() const { return m_Flags; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    // Versions live in type trees; the binary stream carries none.
    void SetVersion(int32_t) {}
    static constexpr bool IsVersionSmallerOrEqual(int32_t) { return false; }
    static constexpr bool HasFailed() { return false; }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    void Transfer(core::string& data, const char* name, uint32_t metaFlags = 0);

    void WriteBytes(const void* data, uint64_t size);
    // Pads with zeros to the next multiple of 4 from the start of the data.
    void Align();
    uint64_t GetPosition() const { return m_Output.size(); }

private:
    uint32_t m_Flags;
    dynamic_array<uint8_t>& m_Output;
};

template <class T>
void BinaryWriteTransfer::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (kIsBasicTransferType<T>)
    {
        WriteBytes(&data, sizeof(T));
    }
    else if constexpr (IsDynamicArray<T>::value)
    {
        int32_t count = static_cast<int32_t>(data.size());
        WriteBytes(&count, sizeof(count));
        for (auto& element : data)
            Transfer(element, "data");
        Align();
    }
    else
    {
        data.Transfer(*this);
    }
}
