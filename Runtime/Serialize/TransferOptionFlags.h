#pragma once
#include <cstdint>

// The option word of a transfer: set by whoever creates the transfer object
// and handed unchanged to every Transfer function. Bits not named here pass
// through to the class transfer functions that test them.
enum TransferOptionFlags : uint32_t
{
    kNoTransferOptions = 0,
    // References are written and read as {file id, path id} of a serialized
    // file, converted to and from instance ids through the persistent manager;
    // without it a reference is {instance id, 0}.
    kUseFileLocalIdentifiers = 1u << 0,
    // Type-tree build: fields marked kNotCountedFieldFlag get index -1.
    kOmitUncountedFieldIndices = 1u << 5,
    // Tolerant read: values of 2, 4 or 8 bytes are byte-swapped.
    kSwapEndianness = 1u << 9,
    // The data is copied from one live object to another; game-object and
    // component links are left as they are.
    kDuplicatingObject = 1u << 14,
    // Reads on the loading thread: direct pointers resolve thread-safely.
    kThreadedSerialization = 1u << 23,
};

// The per-field flag word. A field's effective flags are its own ORed with
// those of the field that contains it.
enum FieldMetaFlags : uint32_t
{
    kNoFieldMetaFlags = 0,
    kHideInEditorMask = 1u << 0,
    // References whose target is collected together with the object.
    kStrongReferenceFlag = 1u << 6,
    // A "UInt8" field holding a truth value.
    kTreatIntegerValueAsBoolean = 1u << 8,
    kNotCountedFieldFlag = 1u << 12,
    // Set on the field completed last when a class calls Align.
    kAlignAfterFieldFlag = 1u << 14,
    // Some field below aligns; the field is walked member by member.
    kAnyChildAlignsFlag = 1u << 15,
    kDontAnimate = 1u << 19,
    kMathValueFlag = 1u << 21,
    kBitFieldFlag = 1u << 22,
    // The field is never animated (the two members of a reference).
    kNotAnimatableFlag = 1u << 23,
};
