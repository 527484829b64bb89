#pragma once
// The JSON reader transfer. The text is parsed once into a value tree; every
// field is then asked for by name in the object the reader stands on, and
// read by its type's tolerance rules: an absent member keeps the field, a
// member of another JSON type is converted or gives a fixed value. Engine
// types go through their Transfer templates; the few whose JSON form differs
// from their binary one have readers of their own here.
#include <cstddef>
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
class TransferNameConversions;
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
struct JSONReadState;

// The value an element added to a native array by a read starts with.
template <class T>
struct JSONFreshElement
{
    static T Make() { return T(); }
};
template <>
struct JSONFreshElement<KeyframeTpl<float>>
{
    static KeyframeTpl<float> Make();
};

class JSONRead
{
public:
    // Parses the NUL-terminated text. In situ, decoded strings are written
    // into the text, which must outlive the reader; otherwise they are
    // copied. A failed parse leaves a null root and keeps its error.
    JSONRead(char* text, uint32_t flags, bool inSitu);
    JSONRead(const char* text, uint32_t flags);
    ~JSONRead();
    JSONRead(const JSONRead&) = delete;
    JSONRead& operator=(const JSONRead&) = delete;

    bool HasParseError() const;
    // RapidJSON's error code (0 when the parse succeeded) and byte offset.
    int32_t GetParseErrorCode() const;
    size_t GetParseErrorOffset() const;
    // The English text of the parse error.
    const char* GetParseErrorText() const;

    // The transfer protocol (Runtime/Serialize/TransferFunctionsFwd.h).
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return false; }
    static constexpr bool HasFailed() { return false; }
    static constexpr bool SwapsEndianness() { return false; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetOptions() const { return m_Flags; }
    bool UsesFileLocalIdentifiers() const { return (m_Flags & kJSONObjectReferencesAsFileIdentifiers) != 0; }
    ManagedReferencesRegistry* GetManagedReferencesRegistry() const { return m_ManagedReferencesRegistry; }
    void SetManagedReferencesRegistry(ManagedReferencesRegistry* registry) { m_ManagedReferencesRegistry = registry; }
    // Former names consulted before the global registry; null for none.
    void SetNameConversions(const TransferNameConversions* conversions) { m_NameConversions = conversions; }
    const TransferNameConversions* GetNameConversions() const { return m_NameConversions; }

    // The version the type being read declares; the data's own version is
    // GetDataVersion.
    void SetVersion(int32_t version) { m_DeclaredVersion = version; }
    int32_t GetDeclaredVersion() const { return m_DeclaredVersion; }
    // "serializedVersion" of the current node (1 when absent), looked up once per level.
    int32_t GetDataVersion();
    bool IsDataVersion(int32_t version) { return GetDataVersion() == version; }
    bool IsVersionAtMost(int32_t version) { return GetDataVersion() <= version; }
    bool IsCurrentVersion() { return GetDataVersion() == m_DeclaredVersion; }
    void AddMetaFlag(uint32_t flags) { m_Levels.back().metaFlags |= flags; }
    void Align() {}

    // True when the last member transfer found its member.
    bool WasFound() const { return m_Found; }
    const JSONValue* GetCurrentNode() const { return m_Current; }
    const char* GetCurrentTypeName() const { return m_TypeName; }
    uint32_t GetEffectiveMetaFlags() const { return m_Levels.back().metaFlags; }
    void PushMetaFlag(uint32_t flags);
    void PopMetaFlag() { m_Levels.pop_back(); }

    // An object's first member of that name (byte for byte); an array's
    // element at the element counter, which then moves on; else none.
    const JSONValue* GetChild(const JSONValue* node, const char* name);
    const JSONValue* GetChild(const char* name) { return GetChild(m_Current, name); }
    // GetChild, then (under a non-null key) the former names of (key, name).
    const JSONValue* FindMember(const char* key, const JSONValue* node, const char* name);

    // One member: looked up under name in the current object and read by
    // the rules of T; absent, the value is untouched and WasFound is false.
    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0, bool useOwnTypeName = false);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0);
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
    // An engine reference inside a native value, {"instanceID": id}: a found
    // member that is not such an object stores 0. typeName: "PPtr<Font>", ...
    void TransferPPtr(int32_t& instanceID, const char* name, const char* typeName, uint32_t metaFlags = 0);
    // A script field's object reference {"m_FileID", "m_PathID"} into an id
    // that starts at 0: the file id itself, or with
    // kJSONObjectReferencesAsFileIdentifiers the pair converted by the
    // persistent manager.
    void TransferScriptPPtr(int32_t& instanceID, const char* name, uint32_t metaFlags = 0);
    // The same read from the current node (an array element, say).
    void ReadScriptPPtr(int32_t& instanceID);

    // A script object's fields by its class's kind-9 list, then the objects
    // of "references" when any field held an object by reference. The
    // holder, when given, keeps the class's command lists between calls.
    void TransferManagedObject(ScriptingObjectPtr object, ScriptingClassPtr klass, KavexScriptCache* holder = nullptr);
    // The "id" of {"id": n} under name; false (id untouched) when the member
    // is absent, is not an object or holds no "id". Found is set whenever the
    // member exists.
    bool TransferManagedReferenceId(int32_t& id, const char* name, uint32_t metaFlags = 0);
    // The entries of "references" for the registry's ids, then the pending
    // assignments.
    void TransferReferencedObjects(ManagedReferencesRegistry& registry, const char* name, uint32_t metaFlags);

    // The value readers of the current node, by the rules of each type (for
    // composite readers that walk elements themselves).
    void ReadInt32(int32_t& value);
    void ReadSInt16(int16_t& value);
    void ReadSInt8(int8_t& value);
    void ReadUInt8(uint8_t& value);
    void ReadUInt16(uint16_t& value);
    void ReadUInt32(uint32_t& value);
    void ReadSInt64(int64_t& value);
    void ReadUInt64(uint64_t& value);
    void ReadFloat(float& value);
    void ReadDouble(double& value);
    void ReadBool(bool& value);
    void ReadString(core::string& value);

    // The current node read by the rules of T, for routines that walk
    // elements themselves.
    template <class T>
    void ReadCurrent(T& data)
    {
        ReadValue(data);
    }

    // What a member was saved over while it is being read.
    struct MemberScope
    {
        const JSONValue* node;
        const char* typeName;
    };
    // Steps 1 to 5 of a member transfer: false (nothing changed) when the
    // member is skipped or absent; otherwise the member is current, under
    // typeName, with a level entry of its own, until EndMember.
    bool BeginMember(const char* name, uint32_t metaFlags, const char* typeName, bool useOwnTypeName, MemberScope& scope);
    void EndMember(const MemberScope& scope);

    // Array shapes of the current node.
    enum class ArrayShape
    {
        kNull,
        kArray,
        kOther, // logged as "Unexpected node type."
    };
    ArrayShape GetArrayShape(size_t& count);
    // Makes element i of the array `array` current under typeName.
    void EnterElement(const JSONValue* array, size_t i, const char* typeName);

    // The JSON type of the current node; an integer is kInt32 when it fits
    // an i32, else kOtherInteger.
    enum class NodeKind
    {
        kNull,
        kBool,
        kInt32,
        kOtherInteger,
        kDouble,
        kString,
        kObject,
        kArray,
    };
    NodeKind GetCurrentNodeKind() const;
    // Calls visit with each member of the current object current, in
    // document order, and the member's name; false when the current node is
    // no object. The current node is restored afterwards.
    using MemberVisitor = void (*)(JSONRead& reader, const char* name, void* userData);
    bool VisitMembers(MemberVisitor visit, void* userData);

private:
    template <class T>
    void TransferTyped(T& data, const char* name, const char* typeName, uint32_t metaFlags, bool useOwnTypeName);
    template <class T>
    void ReadValue(T& data);
    template <class Container>
    void ReadArray(Container& data);
    template <class T>
    void ReadNumbers(T* values, size_t count);
    // The forms that differ from the types' own Transfer templates.
    void ReadValue(ColorRGBA& data);
    void ReadValue(KeyframeTpl<float>& data);
    void ReadValue(BitField& data);
    void ReadValue(Gradient& data);
    void ReadValue(GUIStyle& data);
    void ReadValue(GUIStyleState& data);

    void Parse(char* text, bool inSitu);

    struct Level
    {
        int32_t dataVersion;
        uint32_t metaFlags;
    };

    uint32_t m_Flags;
    ManagedReferencesRegistry* m_ManagedReferencesRegistry = nullptr;
    int32_t m_DeclaredVersion = 0;
    const char* m_TypeName = nullptr;
    bool m_Found = false;
    const JSONValue* m_Current = nullptr;
    dynamic_array<Level> m_Levels;
    const TransferNameConversions* m_NameConversions = nullptr;
    JSONReadState* m_State = nullptr;
    dynamic_array<uint32_t> m_ElementCounters;
};

template <class T>
void JSONRead::Transfer(T& data, const char* name, uint32_t metaFlags, bool useOwnTypeName)
{
    TransferTyped(data, name, JSONTypeName<T>(), metaFlags, useOwnTypeName);
}

template <class T>
void JSONRead::TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags)
{
    TransferTyped(data, name, typeName, metaFlags, false);
}

template <class T>
void JSONRead::TransferTyped(T& data, const char* name, const char* typeName, uint32_t metaFlags, bool useOwnTypeName)
{
    MemberScope scope;
    if (!BeginMember(name, metaFlags, typeName, useOwnTypeName, scope))
        return;
    ReadValue(data);
    EndMember(scope);
}

template <class T>
void JSONRead::ReadValue(T& data)
{
    if constexpr (std::is_enum_v<T>)
    {
        std::underlying_type_t<T> value = static_cast<std::underlying_type_t<T>>(data);
        ReadValue(value);
        data = static_cast<T>(value);
    }
    else if constexpr (std::is_same_v<T, bool>)
        ReadBool(data);
    else if constexpr (std::is_same_v<T, float>)
        ReadFloat(data);
    else if constexpr (std::is_same_v<T, double>)
        ReadDouble(data);
    else if constexpr (std::is_integral_v<T>)
    {
        using Fixed = std::conditional_t<
            sizeof(T) == 1, std::conditional_t<std::is_signed_v<T>, int8_t, uint8_t>,
            std::conditional_t<sizeof(T) == 2, std::conditional_t<std::is_signed_v<T>, int16_t, uint16_t>,
                               std::conditional_t<sizeof(T) == 4, std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>,
                                                  std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>>>;
        Fixed value = static_cast<Fixed>(data);
        if constexpr (std::is_same_v<Fixed, int8_t>)
            ReadSInt8(value);
        else if constexpr (std::is_same_v<Fixed, uint8_t>)
            ReadUInt8(value);
        else if constexpr (std::is_same_v<Fixed, int16_t>)
            ReadSInt16(value);
        else if constexpr (std::is_same_v<Fixed, uint16_t>)
            ReadUInt16(value);
        else if constexpr (std::is_same_v<Fixed, int32_t>)
            ReadInt32(value);
        else if constexpr (std::is_same_v<Fixed, uint32_t>)
            ReadUInt32(value);
        else if constexpr (std::is_same_v<Fixed, int64_t>)
            ReadSInt64(value);
        else
            ReadUInt64(value);
        data = static_cast<T>(value);
    }
    else if constexpr (std::is_same_v<T, core::string>)
        ReadString(data);
    else if constexpr (IsJSONArrayContainer<T>::value)
        ReadArray(data);
    else
        SerializeTraits<T>::Transfer(data, *this);
}

template <class Container>
void JSONRead::ReadArray(Container& data)
{
    using Element = typename Container::value_type;
    size_t count = 0;
    const ArrayShape shape = GetArrayShape(count);
    if (shape == ArrayShape::kNull)
    {
        data.clear();
        return;
    }
    if (shape != ArrayShape::kArray)
        return;
    const size_t oldSize = data.size();
    data.resize(count);
    for (size_t i = oldSize; i < count; ++i)
        data[i] = JSONFreshElement<Element>::Make();
    if constexpr (std::is_arithmetic_v<Element>)
    {
        ReadNumbers(data.data(), count);
    }
    else
    {
        const JSONValue* array = m_Current;
        const char* const typeName = m_TypeName;
        const char* const elementTypeName = JSONTypeName<Element>();
        for (size_t i = 0; i < count; ++i)
        {
            EnterElement(array, i, elementTypeName);
            ReadValue(data[i]);
        }
        m_Current = array;
        m_TypeName = typeName;
    }
}
