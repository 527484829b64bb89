#pragma once
// The JSON writer transfer. Field routines build a complete value tree, one
// member per call in call order, and OutputToString prints it, compact or
// indented. Engine types go through their Transfer templates; the few whose
// JSON form differs from their binary one have routines of their own here.
#include <cstdint>
#include <type_traits>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONTransferFlags.h"
#include "Modules/JSONSerialize/Public/JSONTypes.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class KavexScriptCache;
class ManagedReferencesRegistry;
class Gradient;
struct ColorRGBA;
struct ColorRGBAf;
struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
struct AABB;
struct Rectf;
struct BitField;
struct Vector2Int;
struct Vector3Int;
struct BoundsInt;
struct RectInt;
struct RectOffset;
struct Matrix4x4f;
struct PropertyName;
struct SphericalHarmonicsL2;
struct GUIStyle;
struct GUIStyleState;
template <class T>
struct KeyframeTpl;
template <class T>
class AnimationCurveTpl;
struct JSONWriteState;

class JSONWrite
{
public:
    explicit JSONWrite(uint32_t flags = 0);
    ~JSONWrite();
    JSONWrite(const JSONWrite&) = delete;
    JSONWrite& operator=(const JSONWrite&) = delete;

    // Prints the whole document; the document stays as it is.
    void OutputToString(core::string& out, bool pretty = false) const;

    // The transfer protocol (Runtime/Serialize/TransferFunctionsFwd.h).
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapping() { return false; }
    static constexpr bool HasFailed() { return false; }
    static constexpr bool SwapsEndianness() { return false; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetOptions() const { return m_Flags; }
    bool UsesFileLocalIdentifiers() const { return (m_Flags & kJSONObjectReferencesAsFileIdentifiers) != 0; }
    ManagedReferencesRegistry* GetManagedReferencesRegistry() const { return m_ManagedReferencesRegistry; }
    void SetManagedReferencesRegistry(ManagedReferencesRegistry* registry) { m_ManagedReferencesRegistry = registry; }

    // Adds "serializedVersion" holding the version as decimal text.
    void SetVersion(int version);
    static constexpr bool IsCurrentVersion() { return true; }
    static constexpr bool IsDataVersion(int32_t) { return false; }
    static constexpr bool IsVersionAtMost(int32_t) { return false; }
    // ORs flags into the effective flags of the field being written.
    void AddMetaFlag(uint32_t flags) { m_MetaFlags.back() |= flags; }
    void Align() {}

    // One field: a member of the current object (or an element of the
    // current array) named `name`.
    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T>
    void TransferArray(T& data, const char* name, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    // Named routines of the value types.
#define QUARN_JSON_VALUE_ROUTINE(Routine, Type, WriteFlags) \
    void Transfer##Routine(Type& value, const char* name, uint32_t metaFlags = 0);
#include "Modules/JSONSerialize/Public/JSONValueRoutines.def"
#undef QUARN_JSON_VALUE_ROUTINE
    // An engine reference inside a native value: {"instanceID": id}.
    void TransferPPtr(int32_t& instanceID, const char* name, uint32_t metaFlags = 0);
    // A script field's object reference: {"m_FileID", "m_PathID"}, the
    // instance id itself or, with kJSONObjectReferencesAsFileIdentifiers,
    // the persistent manager's file-local pair.
    void TransferObjectReference(int32_t instanceID, const char* name, uint32_t metaFlags = 0);

    // Lower-level operations for callers that write their own layouts.
    void PushMetaFlag(uint32_t flags) { m_MetaFlags.push_back(flags | m_MetaFlags.back()); }
    void PopMetaFlag() { m_MetaFlags.pop_back(); }
    uint32_t GetEffectiveMetaFlags() const { return m_MetaFlags.back(); }
    // Moves value into parent (an object: appended under name; an array:
    // appended); any other parent logs "Unexpected node type." and drops it.
    void AddMember(JSONValue& parent, const char* name, JSONValue& value);
    void SetCurrentString(const char* text);
    void SetCurrentString(const char* const* text) { SetCurrentString(*text); }
    void PushNamedNode(const char* name);
    void PopNamedNode();
    JSONValue& GetCurrentNode() { return *m_Current; }
    // Opens a field's value (an empty object) in the current node (an
    // object: under name; an array: as its next element) and makes it
    // current; returns the node EndField goes back to.
    JSONValue* BeginField(const char* name, uint32_t metaFlags);
    void EndField(JSONValue* parent);
    // Turns the current node into an empty array with room for count elements.
    void SetCurrentArray(size_t count);

    // A script object's fields by its class's kind-8 list, then the
    // "references" member when any field holds an object by reference. The
    // holder, when given, keeps the class's command lists between calls.
    void TransferManagedObject(ScriptingObjectPtr object, ScriptingClassPtr klass, KavexScriptCache* holder = nullptr);
    // {"id": id}.
    void TransferManagedReferenceId(int32_t& id, const char* name, uint32_t metaFlags = 0);
    // The objects of the registry, one entry per id, and the end marker.
    void TransferReferencedObjects(ManagedReferencesRegistry& registry, const char* name, uint32_t metaFlags);

private:
    template <class T>
    void WriteValue(T& data);
    template <class Container>
    void WriteArray(Container& data);
    // The formats that differ from the types' own Transfer templates.
    void WriteValue(ColorRGBA& data);
    void WriteValue(KeyframeTpl<float>& data);
    void WriteValue(GUIStyle& data);
    void WriteValue(GUIStyleState& data);

    bool IsSkipped(uint32_t metaFlags) const
    {
        return (metaFlags & kJSONSkippableFieldMetaFlag) != 0 && (m_Flags & kJSONSkipSkippableFields) != 0;
    }
    void SetCurrentBool(bool value);
    void SetCurrentInt32(int32_t value);
    void SetCurrentUInt32(uint32_t value);
    void SetCurrentUInt8(uint8_t value);
    void SetCurrentSInt64(int64_t value);
    void SetCurrentUInt64(uint64_t value);
    void SetCurrentDouble(double value);
    // The elements of a number array, appended to the current array.
    template <class T>
    void AppendNumbers(const T* values, size_t count);

    uint32_t m_Flags;
    ManagedReferencesRegistry* m_ManagedReferencesRegistry = nullptr;
    dynamic_array<uint32_t> m_MetaFlags;
    JSONValue* m_Current;
    JSONWriteState* m_State;
};

template <class T>
void JSONWrite::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    if (IsSkipped(metaFlags))
        return;
    JSONValue* parent = BeginField(name, metaFlags);
    WriteValue(data);
    EndField(parent);
}

template <class T>
void JSONWrite::WriteValue(T& data)
{
    if constexpr (std::is_enum_v<T>)
    {
        std::underlying_type_t<T> value = static_cast<std::underlying_type_t<T>>(data);
        WriteValue(value);
    }
    else if constexpr (std::is_same_v<T, bool>)
        SetCurrentBool(data);
    else if constexpr (std::is_floating_point_v<T>)
        SetCurrentDouble(static_cast<double>(data));
    else if constexpr (std::is_same_v<T, uint8_t>)
        SetCurrentUInt8(data);
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 8)
    {
        if constexpr (std::is_signed_v<T>)
            SetCurrentSInt64(static_cast<int64_t>(data));
        else
            SetCurrentUInt64(static_cast<uint64_t>(data));
    }
    else if constexpr (std::is_integral_v<T>)
    {
        if constexpr (std::is_signed_v<T>)
            SetCurrentInt32(static_cast<int32_t>(data));
        else
            SetCurrentUInt32(static_cast<uint32_t>(data));
    }
    else if constexpr (std::is_same_v<T, core::string>)
        SetCurrentString(data.c_str());
    else if constexpr (IsJSONArrayContainer<T>::value)
        WriteArray(data);
    else
        SerializeTraits<T>::Transfer(data, *this);
}

template <class Container>
void JSONWrite::WriteArray(Container& data)
{
    using Element = typename Container::value_type;
    SetCurrentArray(data.size());
    if constexpr (std::is_arithmetic_v<Element>)
    {
        AppendNumbers(data.data(), data.size());
    }
    else
    {
        for (Element& element : data)
            Transfer(element, "data", 0);
    }
}
