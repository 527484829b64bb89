/*
 * Keeps a material's saved textures, floats and colours in maps sorted by property ID, and carries
 * them between storage, another saved sheet and the live ShaderPropertySheet. Storage holds name
 * texts instead of IDs, so writing goes through temporary lists sorted by name, and reading
 * interns each name and inserts it again in ID order. ApplyToSheet pushes saved values into a live
 * sheet, while the two AddMissing methods fill gaps and leave existing saved values alone. Find,
 * Insert and Set all rest on LowerBound, so the entries must stay sorted by ID index at all times.
 */
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

template <class TransferFunction>
void QuarnTexEnv::Transfer(TransferFunction& transfer)
{
    // Field names and their order are part of the stored layout, and reading and writing share
    // this one function.
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Scale, "m_Scale", kMathValueFlag);
    transfer.Transfer(m_Offset, "m_Offset", kMathValueFlag);
}

template <class Value>
size_t SavedPropertyMap<Value>::LowerBound(ShaderPropertyID name) const
{
    // The binary search needs m_Entries sorted by name.index. With indices 3, 7 and 9, key 7 gives
    // 1, key 8 gives 2 and key 12 gives 3, which equals the size and must not be dereferenced.
    const Entry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                                          [](const Entry& entry, ShaderPropertyID key) { return entry.name.index < key.index; });
    return static_cast<size_t>(found - m_Entries.begin());
}

template <class Value>
Value* SavedPropertyMap<Value>::Find(ShaderPropertyID name)
{
    const size_t at = LowerBound(name);
    // The pointer leads into m_Entries, so a later Insert or Clear can invalidate it.
    return at < m_Entries.size() && m_Entries[at].name == name ? &m_Entries[at].value : nullptr;
}

template <class Value>
const Value* SavedPropertyMap<Value>::Find(ShaderPropertyID name) const
{
    // Casting const away is sound because the other overload only searches and changes nothing.
    return const_cast<SavedPropertyMap*>(this)->Find(name);
}

template <class Value>
bool SavedPropertyMap<Value>::Insert(ShaderPropertyID name, const Value& value)
{
    const size_t at = LowerBound(name);
    // A name already present keeps its value, and false tells the caller that nothing was added.
    if (at < m_Entries.size() && m_Entries[at].name == name)
        return false;
    // Inserting at the lower bound keeps the order without sorting again, at the cost of shifting
    // the later entries.
    m_Entries.insert(m_Entries.begin() + at, Entry{name, value});
    return true;
}

template <class Value>
void SavedPropertyMap<Value>::Set(ShaderPropertyID name, const Value& value)
{
    if (Value* existing = Find(name))
        *existing = value;
    else
        Insert(name, value);
}

// The member bodies live in this .cpp, so a map of another value type needs its own line here to
// link elsewhere.
template class SavedPropertyMap<QuarnTexEnv>;
template class SavedPropertyMap<float>;
template class SavedPropertyMap<ColorRGBAf>;

namespace
{
// A stored entry: the name's text and the value.
template <class Value>
struct StoredSavedEntry
{
    static const char* GetTypeString() { return "pair"; }
    core::string first{kMemMaterial};
    Value second{};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        // Only colours get the math flag at this level; QuarnTexEnv sets it on its own scale and
        // offset, and floats go without.
        transfer.Transfer(second, "second", std::is_same_v<Value, ColorRGBAf> ? kMathValueFlag : kNoFieldMetaFlags);
    }
};

// Keys of version 2 and older: a record holding the name.
struct StoredLegacyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    core::string name{kMemMaterial};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

template <class Value>
struct StoredLegacyEntry
{
    static const char* GetTypeString() { return "pair"; }
    StoredLegacyName first;
    Value second{};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second", std::is_same_v<Value, ColorRGBAf> ? kMathValueFlag : kNoFieldMetaFlags);
    }
};

// The stored list of one map ("map" of pairs).
template <class Entry>
struct StoredSavedMap
{
    static const char* GetTypeString() { return "map"; }
    // Temporary memory is enough because the list lives only for one TransferSavedMap call.
    dynamic_array<Entry> entries{kMemTempAlloc};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(entries);
    }
};
} // namespace

// Lets containers move entries as raw bytes, which holds only while no member keeps a pointer into
// itself. The unnamed namespace is closed around these specialisations because they must be
// declared in a namespace enclosing the primary template.
template <class Entry>
struct IsTriviallyRelocatable<StoredSavedEntry<Entry>> : std::true_type
{
};
template <class Entry>
struct IsTriviallyRelocatable<StoredLegacyEntry<Entry>> : std::true_type
{
};

namespace
{
// The two overloads let TakeStored read current and legacy keys with the same code. The returned
// text belongs to the key and lasts no longer than it.
const char* KeyText(const core::string& key)
{
    return key.c_str();
}

const char* KeyText(const StoredLegacyName& key)
{
    return key.name.c_str();
}

template <class Value>
void FillStored(const SavedPropertyMap<Value>& map, StoredSavedMap<StoredSavedEntry<Value>>& stored)
{
    stored.entries.reserve(map.Size());
    for (const typename SavedPropertyMap<Value>::Entry& entry : map)
    {
        StoredSavedEntry<Value>& out = stored.entries.emplace_back();
        out.first = PropertyNameFromID(entry.name);
        out.second = entry.value;
    }
    // Map order follows ID indices, so sorting by text makes the stored order independent of them.
    // If "_Z" has index 5 and "_A" index 9, the map yields "_Z" first but "_A" is stored first.
    std::sort(stored.entries.begin(), stored.entries.end(), [](const StoredSavedEntry<Value>& a, const StoredSavedEntry<Value>& b) {
        return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
}

// The stored entries interned into the map; of two entries of one name the first stays.
template <class Value, class Entry>
void TakeStored(SavedPropertyMap<Value>& map, const StoredSavedMap<Entry>& stored)
{
    // Stored data replaces the map's content instead of merging with it, so an empty stored list
    // leaves an empty map.
    map.Clear();
    for (const Entry& entry : stored.entries)
        map.Insert(PropertyIDFromName(KeyText(entry.first)), entry.second);
}

template <class TransferFunction, class Value>
void TransferSavedMap(TransferFunction& transfer, SavedPropertyMap<Value>& map, const char* name)
{
    // Type tree building shares the writing branch so that it describes the current layout, never
    // the legacy one. The constexpr branches also keep the version and field-presence queries out
    // of transfers that are not tolerant readers.
    if constexpr (TransferFunction::IsWriting() || std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        StoredSavedMap<StoredSavedEntry<Value>> stored;
        FillStored(map, stored);
        transfer.Transfer(stored, name);
    }
    else if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // An absent map keeps what the map held.
        if (transfer.IsVersionAtMost(2))
        {
            StoredSavedMap<StoredLegacyEntry<Value>> stored;
            transfer.Transfer(stored, name);
            if (transfer.DidReadLastField())
                TakeStored(map, stored);
        }
        else
        {
            StoredSavedMap<StoredSavedEntry<Value>> stored;
            transfer.Transfer(stored, name);
            if (transfer.DidReadLastField())
                TakeStored(map, stored);
        }
    }
    else
    {
        // No version or presence test happens here: the data is taken to be in the current layout,
        // and the map is always replaced.
        StoredSavedMap<StoredSavedEntry<Value>> stored;
        transfer.Transfer(stored, name);
        TakeStored(map, stored);
    }
}
} // namespace

template <class TransferFunction>
void QuarnPropertySheet::Transfer(TransferFunction& transfer)
{
    // Must come before the maps, whose tolerant read asks for the version. It pairs with the
    // IsVersionAtMost(2) test there, so a stored version 2 takes the legacy keys and 3 the plain
    // strings.
    transfer.SetVersion(3);
    // Entries are visited in place, so a remapped reference lands directly in the map. Keys are
    // untouched, which keeps the order valid.
    if constexpr (TransferFunction::IsRemapping())
    {
        // Only texture references are visited.
        for (SavedPropertyMap<QuarnTexEnv>::Entry& entry : m_TexEnvs)
            transfer.Transfer(entry.value.m_Texture, "m_Texture");
    }
    else
    {
        TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs");
        TransferSavedMap(transfer, m_Floats, "m_Floats");
        TransferSavedMap(transfer, m_Colors, "m_Colors");
    }
}

#define INSTANTIATE_SAVED_PROPERTIES(Kind) template void QuarnPropertySheet::Transfer(Kind&);
// Transfer is defined only in this file, so each transfer class that runs it needs a line here.
INSTANTIATE_SAVED_PROPERTIES(BinaryWriteTransfer)
INSTANTIATE_SAVED_PROPERTIES(BinaryReadTransfer)
INSTANTIATE_SAVED_PROPERTIES(PPtrRemapTransfer)
INSTANTIATE_SAVED_PROPERTIES(TypeTreeBuildTransfer)
INSTANTIATE_SAVED_PROPERTIES(SafeBinaryRead)
#undef INSTANTIATE_SAVED_PROPERTIES

void QuarnPropertySheet::ApplyToSheet(ShaderPropertySheet& sheet) const
{
    for (const SavedPropertyMap<float>::Entry& entry : m_Floats)
    {
        // A value is applied only if the sheet has that name with the same kind; otherwise it is
        // skipped but stays saved.
        if (sheet.FindPropertyOffset(entry.name, kShaderPropertyFloat) >= 0)
            sheet.SetFloat(entry.name, entry.value);
    }
    for (const SavedPropertyMap<ColorRGBAf>::Entry& entry : m_Colors)
    {
        if (sheet.FindPropertyOffset(entry.name, kShaderPropertyVector) >= 0)
            sheet.SetVector(entry.name, Vector4f(entry.value.r, entry.value.g, entry.value.b, entry.value.a));
    }
    for (const SavedPropertyMap<QuarnTexEnv>::Entry& entry : m_TexEnvs)
    {
        if (sheet.FindPropertyOffset(entry.name, kShaderPropertyTexture) < 0)
            continue;
        // Scale and offset are set below even when no texture resolves, since a missing texture
        // only clears the binding.
        SetSheetTexture(sheet, entry.name, entry.value.m_Texture.Resolve());
        FastTexturePropertyName names(entry.name);
        sheet.SetTextureScaleOffset(names, entry.value.m_Scale.x, entry.value.m_Scale.y, entry.value.m_Offset.x, entry.value.m_Offset.y);
    }
}

// Returns true when at least one entry was added, so a second call with the same sheet returns
// false.
bool QuarnPropertySheet::AddMissingFromSheet(const ShaderPropertySheet& sheet)
{
    bool added = false;
    int32_t begin = 0;
    int32_t end = 0;
    sheet.GetKindRange(kShaderPropertyFloat, begin, end);
    // The |= matters: a short-circuiting || would stop inserting after the first success.
    for (int32_t i = begin; i < end; ++i)
        added |= m_Floats.Insert(sheet.GetPropertyName(i), sheet.GetFloatAt(i));
    sheet.GetKindRange(kShaderPropertyVector, begin, end);
    for (int32_t i = begin; i < end; ++i)
    {
        // Companion vectors are not saved as colours; a texture's scale and offset are saved with
        // its texture entry below.
        if (sheet.GetPropertyDescriptor(i) & kShaderPropertyCompanionBit)
            continue;
        const Vector4f value = sheet.GetVectorAt(i);
        added |= m_Colors.Insert(sheet.GetPropertyName(i), ColorRGBAf(value.x, value.y, value.z, value.w));
    }
    sheet.GetKindRange(kShaderPropertyTexture, begin, end);
    int32_t vectorBegin = 0;
    int32_t vectorEnd = 0;
    sheet.GetKindRange(kShaderPropertyVector, vectorBegin, vectorEnd);
    for (int32_t i = begin; i < end; ++i)
    {
        const ShaderPropertyID name = sheet.GetPropertyName(i);
        // Insert would refuse the duplicate anyway; checking first avoids building an entry for
        // nothing.
        if (m_TexEnvs.Find(name))
            continue;
        QuarnTexEnv env;
        const ShaderTextureProperty* texture = sheet.FindTextureValue(name);
        const int32_t scaleOffset = texture ? texture->companions[kTextureCompanionScaleOffset] : -1;
        // The companion index counts from the start of the vector range, and -1 means none. With
        // vectors at 4 to 9, companion 2 is property 6.
        if (scaleOffset >= 0 && vectorBegin + scaleOffset < vectorEnd)
        {
            const Vector4f st = sheet.GetVectorAt(vectorBegin + scaleOffset);
            // The vector packs scale in x and y and offset in z and w: (2, 2, 0.5, 0) gives scale
            // (2, 2) and offset (0.5, 0).
            env.m_Scale = Vector2f(st.x, st.y);
            env.m_Offset = Vector2f(st.z, st.w);
        }
        // Only scale and offset come from the sheet; its bound texture is not copied into the
        // entry.
        added |= m_TexEnvs.Insert(name, env);
    }
    return added;
}

// Merges by name within each kind, and this sheet's own values win over those of the other.
void QuarnPropertySheet::AddMissingFrom(const QuarnPropertySheet& other)
{
    for (const SavedPropertyMap<float>::Entry& entry : other.m_Floats)
        m_Floats.Insert(entry.name, entry.value);
    for (const SavedPropertyMap<ColorRGBAf>::Entry& entry : other.m_Colors)
        m_Colors.Insert(entry.name, entry.value);
    for (const SavedPropertyMap<QuarnTexEnv>::Entry& entry : other.m_TexEnvs)
        m_TexEnvs.Insert(entry.name, entry.value);
}

void QuarnPropertySheet::Clear()
{
    m_TexEnvs.Clear();
    m_Floats.Clear();
    m_Colors.Clear();
}

void SetSheetTexture(ShaderPropertySheet& sheet, ShaderPropertyID id, const Texture* texture)
{
    FastTexturePropertyName names(id);
    // A texture whose ID is still 0 counts as no texture, so the binding is cleared in both cases.
    if (!texture || texture->GetTextureID() == 0)
    {
        sheet.SetTextureBinding(names, nullptr);
        return;
    }
    ShaderTextureBinding binding;
    binding.textureID = int32_t(texture->GetTextureID());
    binding.dimension = texture->GetTextureDimension();
    const Vector2f texel = texture->GetTexelSize();
    // x and y hold the texel size, z and w the data size, so 256 by 128 data puts 256 in z and 128
    // in w.
    binding.texelSize = Vector4f(texel.x, texel.y, float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    const DecodeValues decode = GetTextureHDRDecodeValues(0, false);
    binding.hdrDecode = Vector4f(decode[0], decode[1], decode[2], decode[3]);
    sheet.SetTextureBinding(names, &binding);
}
