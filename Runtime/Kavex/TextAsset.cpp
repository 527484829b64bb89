/*
 * Stores a named piece of content and transfers it after the fields of its base class. The
 * transfer is split in two: the named part can be called alone by a derived class, while the full
 * transfer calls it and then adds the content.
 */
#include "Runtime/Kavex/TextAsset.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gTextAssetType;
// The content field: hidden and flagged as raw content (0x4000000).
constexpr uint32_t kTextAssetScriptFieldFlags = 0x04000000u | kHideInEditorMask;
} // namespace

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Script(kMemString)
{
}

// Its objects hold no references to other objects.
const TypeAttribute kTextAssetAttributes[] = {{&kHoldsNoReferencesAttribute, nullptr}};
QUARN_IMPLEMENT_CLASS(TextAsset, NamedObject, 49, .attributes = kTextAssetAttributes, .attributeCount = 1)

void TextAsset::SetScriptText(const char* text, size_t length)
{
    // A null text clears the content whatever length is given. Otherwise the length decides and
    // not a terminator, so three bytes with a zero in the middle are stored as three.
    m_Script.assign(text ? text : "", text ? length : 0);
}

template <class TransferFunction>
void TextAsset::TransferNamedPart(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    // The base's fields come first; this order is the layout of the stored data.
    TransferNamedPart(transfer);
    transfer.Transfer(m_Script, "m_Script", kTextAssetScriptFieldFlags);
}

// These instantiations let derived classes in other source files call the named part, whose body
// is visible only here.
template void TextAsset::TransferNamedPart(BinaryWriteTransfer&);
template void TextAsset::TransferNamedPart(BinaryReadTransfer&);
template void TextAsset::TransferNamedPart(PPtrRemapTransfer&);
template void TextAsset::TransferNamedPart(TypeTreeBuildTransfer&);
template void TextAsset::TransferNamedPart(SafeBinaryRead&);

IMPLEMENT_OBJECT_TRANSFER(TextAsset)
