#pragma once
// What the connection's sources share: the acknowledgement type its
// configuration names. Only the host's own sources include it.
#include <cstdint>
#include "Modules/PYLN/PYLNConfig.h"

namespace PYLNHostInternal
{
// Types past 4 count as none.
inline uint8_t AcksTypeOf(const RuntimeConnectionConfig& config)
{
    const uint8_t acks = config.m_ProtocolRequired.m_AcksType;
    return acks <= 4 ? acks : 0;
}
} // namespace PYLNHostInternal
