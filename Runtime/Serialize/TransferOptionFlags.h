#pragma once
#include <cstdint>

// Options of a transfer pass.
enum TransferOptionFlags : uint32_t
{
    kNoTransferOptions = 0,
    // Reading or writing a serialized file: references map between
    // {file id, path id} and instance ids through the persistent manager.
    kReadWriteFromSerializedFile = 1u << 0,
    kSwapEndianess = 1u << 1,
    kSkipTransformHierarchyLinks = 1u << 6,
    // Game-object and component links are left out.
    kSkipGameObjectComponentLinks = 1u << 14,
    // Direct pointers are resolved through the thread-safe path.
    kThreadedSerialization = 1u << 23,
};

// Meta flags of individual fields.
enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    kHideInEditorMask = 1u << 0,
    kStrongPPtrMask = 1u << 6,
    kDontAnimate = 1u << 19,
};
