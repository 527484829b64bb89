#pragma once
// The values a material is stored with: textures with their scale and
// offset, floats, and colours, each keyed by property name. In memory the
// keys are property ids kept in id order; every stored form keeps the names'
// texts, written sorted by text so the bytes never depend on the ids of the
// running process. The live property sheet a material draws with is built
// from the shader's defaults and these values.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture;

struct QuarnTexEnv
{
    static const char* GetTypeString() { return "QuarnTexEnv"; }
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;

    // Stored texture first, then scale and offset.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A map from property id to value, ordered by the id as a signed number.
template <class Value>
class SavedPropertyMap
{
public:
    struct Entry
    {
        ShaderPropertyID name;
        Value value;
    };

    SavedPropertyMap() : m_Entries(kMemMaterial) {}

    Value* Find(ShaderPropertyID name);
    const Value* Find(ShaderPropertyID name) const;
    // Adds the entry unless the name has one; true when added.
    bool Insert(ShaderPropertyID name, const Value& value);
    // Adds or replaces.
    void Set(ShaderPropertyID name, const Value& value);
    void Clear() { m_Entries.clear_dealloc(); }
    size_t Size() const { return m_Entries.size(); }
    bool Empty() const { return m_Entries.empty(); }
    Entry* begin() { return m_Entries.begin(); }
    Entry* end() { return m_Entries.end(); }
    const Entry* begin() const { return m_Entries.begin(); }
    const Entry* end() const { return m_Entries.end(); }

private:
    size_t LowerBound(ShaderPropertyID name) const;
    dynamic_array<Entry> m_Entries;
};

struct QuarnPropertySheet
{
    static const char* GetTypeString() { return "QuarnPropertySheet"; }

    SavedPropertyMap<QuarnTexEnv> m_TexEnvs;
    SavedPropertyMap<float> m_Floats;
    SavedPropertyMap<ColorRGBAf> m_Colors;

    // Version 3; the tolerant reader also takes version 2 and older, whose
    // keys are "FastPropertyName" records of one "name".
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The saved values written into the sheet, each only where the sheet
    // already holds that name with the matching kind.
    void ApplyToSheet(ShaderPropertySheet& sheet) const;
    // An entry for every float, plain vector and texture of the sheet that
    // has none (textures without a texture, with the sheet's "_ST"); true
    // when any was added.
    bool AddMissingFromSheet(const ShaderPropertySheet& sheet);
    // A copy of every entry of the other whose name has none here.
    void AddMissingFrom(const QuarnPropertySheet& other);
    void Clear();
};

// A texture (or none) into a live sheet the way the device binds it: its
// device texture id and dimension, its texel size; "_ST" untouched.
void SetSheetTexture(ShaderPropertySheet& sheet, ShaderPropertyID id, const Texture* texture);
