#pragma once
// Which transfer kind a Transfer template runs for: the stored forms of the
// compiled clip and of the clip take their own path in some kinds (arrays
// moved as blocks, fields not stored, upgrades of old data).
#include <type_traits>
#include "Runtime/Serialize/TransferFunctionsFwd.h"

class BlobBuilderTransfer;

namespace kinora
{
template <class TransferFunction>
inline constexpr bool kTypeTree = std::is_same_v<TransferFunction, TypeTreeBuildTransfer>;
template <class TransferFunction>
inline constexpr bool kTolerantRead = std::is_same_v<TransferFunction, SafeBinaryRead>;
template <class TransferFunction>
inline constexpr bool kFastRead = std::is_same_v<TransferFunction, BinaryReadTransfer>;
template <class TransferFunction>
inline constexpr bool kWrite = std::is_same_v<TransferFunction, BinaryWriteTransfer>;
template <class TransferFunction>
inline constexpr bool kBlob = std::is_same_v<TransferFunction, BlobBuilderTransfer>;
template <class TransferFunction>
inline constexpr bool kRemap = std::is_same_v<TransferFunction, PPtrRemapTransfer>;
} // namespace kinora
