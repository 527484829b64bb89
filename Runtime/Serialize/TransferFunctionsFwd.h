#pragma once
// The five transfer kinds every engine object answers through
// Object::VirtualTransfer, in slot order.
//
// The protocol a class's Transfer template may use (every kind has all of it):
//   Transfer(value, name, metaFlags)             one field
//   TransferWithTypeString(value, name, type, metaFlags)
//   TransferSTLStyleArray(container, metaFlags)  the "Array" child of a container
//   TransferBasicData(value)                     the bytes of a basic value
//   TransferTypelessDataSize(size, name, metaFlags), TransferTypelessDataBytes(size, data)
//   TransferStreamingInfo(info, name)
//   Align(), AddMetaFlag(flags) (on the field being transferred), SetVersion(n)
//   IsCurrentVersion(), IsDataVersion(n), IsVersionAtMost(n)
//   GetOptions(), UsesFileLocalIdentifiers(), SwapsEndianness()
//   IsReading(), IsWriting(), IsRemapping() (constexpr)
// Objects enter through TransferRoot(object, className) on the kinds that open
// a root field (type-tree build and tolerant read).
#include <type_traits>

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;
class SafeBinaryRead;

// A registered conversion of the tolerant reader: reads the stored value of
// the field open on top and writes it to data in the running type.
using ConversionFunction = bool (*)(void* data, SafeBinaryRead& transfer);

// True for the tolerant reader: classes keep their old-layout branches behind it.
template <class TransferFunction>
struct IsTolerantReadTransfer : std::false_type
{
};
template <>
struct IsTolerantReadTransfer<SafeBinaryRead> : std::true_type
{
};

// In a class derived from Object: the Transfer template and the five slot
// overrides. IMPLEMENT_OBJECT_TRANSFER (TransferFunctions/ObjectTransfer.h)
// defines them in the class's .cpp.
#define DECLARE_OBJECT_TRANSFER()                                 \
    template <class TransferFunction>                             \
    void Transfer(TransferFunction& transfer);                    \
    void VirtualTransfer(BinaryWriteTransfer& transfer) override; \
    void VirtualTransfer(BinaryReadTransfer& transfer) override;  \
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;   \
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override; \
    void VirtualTransfer(SafeBinaryRead& transfer) override
