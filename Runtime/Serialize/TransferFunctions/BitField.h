#pragma once
// A 32-bit mask stored as "m_Bits". Version 1 kept 16 bits: a stored mask
// with bit 5 set ("everything" in that form) widens to the upper 16 bits.
#include <cstdint>
#include "Runtime/Serialize/SerializeTraits.h"

struct BitField
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kHideInEditorMask | kBitFieldFlag);
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            if (transfer.IsDataVersion(1) && (m_Bits & (1u << 5)) != 0)
                m_Bits |= 0xFFFF0000u;
        }
    }
};
