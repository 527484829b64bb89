#pragma once
// Which transfer a command list serves: the low byte indexes the traits
// tables, the high byte picks a variant of that transfer's list. Two ids are
// the same kind only when both bytes match.
#include <cstdint>

struct TransferKindId
{
    uint16_t value = 0;

    constexpr uint8_t GetIndex() const { return static_cast<uint8_t>(value & 0xFF); }
    constexpr uint8_t GetVariant() const { return static_cast<uint8_t>(value >> 8); }
    friend constexpr bool operator==(TransferKindId a, TransferKindId b) { return a.value == b.value; }
};

inline constexpr TransferKindId kTransferKindBinaryRead{0x001};
inline constexpr TransferKindId kTransferKindBinaryWrite{0x003};
inline constexpr TransferKindId kTransferKindSafeBinaryRead{0x005};
inline constexpr TransferKindId kTransferKindTypeTreeBuild{0x006};
// The reference remapper's two lists: every field (a remap that serves a
// serialized file), or only the fields that can hold engine object references.
inline constexpr TransferKindId kTransferKindRemapAllFields{0x007};
inline constexpr TransferKindId kTransferKindRemapReferencesOnly{0x107};
inline constexpr TransferKindId kTransferKindJSONWrite{0x008};
inline constexpr TransferKindId kTransferKindJSONRead{0x009};
inline constexpr TransferKindId kTransferKindRemoteSettingsRead{0x00D};
