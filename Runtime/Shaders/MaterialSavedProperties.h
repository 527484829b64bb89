#pragma once
// The stored form of a material's saved values: textures, floats and colours
// by property name. Material::Transfer fills it from the saved values before
// writing and takes the values back after reading or remapping references.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/dynamic_array.h"

struct MaterialTexEnv
{
    static const char* GetTypeString() { return "QuarnTexEnv"; }
    PPtr<Object> m_Texture;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
    }
};

template <class Value>
struct MaterialSavedEntry
{
    static const char* GetTypeString() { return "pair"; }
    core::string first{kMemMaterial};
    Value second{};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

template <class Value>
struct IsTriviallyRelocatable<MaterialSavedEntry<Value>> : std::true_type
{
};

struct MaterialSavedProperties
{
    static const char* GetTypeString() { return "QuarnPropertySheet"; }
    dynamic_array<MaterialSavedEntry<MaterialTexEnv>> m_TexEnvs{kMemMaterial};
    dynamic_array<MaterialSavedEntry<float>> m_Floats{kMemMaterial};
    dynamic_array<MaterialSavedEntry<ColorRGBAf>> m_Colors{kMemMaterial};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};
