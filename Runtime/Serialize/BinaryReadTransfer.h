#pragma once
// The plain binary reader. Every length and count is checked against the bytes
// left; the first violation logs one error naming the field and puts the
// reader in the failed state, after which every read yields zeros and
// nothing past the buffer is touched.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

class BinaryReadTransfer
{
public:
    BinaryReadTransfer(uint32_t options, const void* data, uint64_t size, MemLabelId label = kMemDefault);

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return false; }
    uint32_t GetFlags() const { return m_Flags; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    void SetVersion(int32_t) {}
    static constexpr bool IsVersionSmallerOrEqual(int32_t) { return false; }
    // The memory label of the object being filled.
    MemLabelId GetMemoryLabel() const { return m_Label; }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    void Transfer(core::string& data, const char* name, uint32_t metaFlags = 0);

    // False (after the error) when fewer than size bytes are left.
    bool ReadBytes(void* out, uint64_t size, const char* name);
    void Align();
    // Reads an i32 element count and checks it against the bytes left.
    bool ReadCount(int32_t& count, uint64_t minimumElementSize, const char* name);

    bool HasFailed() const { return m_Failed; }
    uint64_t GetPosition() const { return m_Position; }
    uint64_t GetBytesLeft() const { return m_Size - m_Position; }

private:
    void Fail(const char* what, const char* name, uint64_t needed);

    uint32_t m_Flags;
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position;
    MemLabelId m_Label;
    bool m_Failed;
};

template <class T>
void BinaryReadTransfer::Transfer(T& data, const char* name, uint32_t)
{
    if constexpr (kIsBasicTransferType<T>)
    {
        if (!ReadBytes(&data, sizeof(T), name))
            data = T{};
    }
    else if constexpr (IsDynamicArray<T>::value)
    {
        using Element = typename T::value_type;
        int32_t count = 0;
        if (!ReadCount(count, MinimumSerializedSize<Element>(), name))
        {
            data.clear();
            return;
        }
        data.clear();
        data.resize(static_cast<uint64_t>(count));
        for (auto& element : data)
        {
            Transfer(element, "data");
            if (m_Failed)
            {
                data.clear();
                return;
            }
        }
        Align();
    }
    else
    {
        data.Transfer(*this);
    }
}
