/*
 * Reads remote settings into the serialized fields of a managed object. The register function
 * hooks in two callbacks: one installs the table of read routines for this transfer kind, the
 * other builds a class's command lists. ReadManagedObjectFromRemoteSettings then starts a transfer
 * with a RemoteSettingsRead, holding the settings lock throughout. A routine looks its member up
 * by field name, ReadCurrent converts the value by type, and the found state decides whether the
 * managed field is written. Native scratch values stand in between wherever a field cannot be
 * filled in place.
 */
#include "Modules/QuarnAnalytics/RemoteSettingsRead.h"
#include "Modules/QuarnAnalytics/RemoteSettings/RemoteSettings.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/JSONSerialize/Public/JSONScriptFieldSupport.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldTypes.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Threads/Mutex.h"

// Makes value the current one: ReadCurrent takes scalars and strings from m_Value, while the named
// parts of a composite are looked up in m_Members. The value must not be null.
void RemoteSettingsRead::Enter(const RemoteSettingsValue* value)
{
    m_Value = value;
    // A value that is not an object has no members: a composite read from
    // it finds nothing, not its siblings.
    m_Members = value->tag == kRemoteSettingsObject ? value->members : nullptr;
}

namespace
{
constexpr int32_t kReferenceSize = sizeof(void*);

// ---- Scalars -----------------------------------------------------------------------------

// The value as a 64-bit pattern, or as a double for tag 4.
struct RemoteSettingsScalar
{
    bool isDouble = false;
    bool isUnsigned = false;
    // Signed numbers are held sign-extended to 64 bits, so an int32 of -2 is 0xFFFFFFFFFFFFFFFE
    // here, and cutting off upper bits later still gives -2.
    uint64_t bits = 0;
    double number = 0.0;
};

RemoteSettingsScalar ToScalar(const RemoteSettingsValue& value)
{
    RemoteSettingsScalar scalar;
    switch (value.tag)
    {
        case kRemoteSettingsInt32:
            scalar.bits = static_cast<uint64_t>(static_cast<int64_t>(value.scalar.i32));
            break;
        case kRemoteSettingsInt64:
            scalar.bits = static_cast<uint64_t>(value.scalar.i64);
            break;
        case kRemoteSettingsUInt64:
            scalar.bits = value.scalar.u64;
            scalar.isUnsigned = true;
            break;
        case kRemoteSettingsBool:
            scalar.bits = value.scalar.boolean ? 1 : 0;
            break;
        case kRemoteSettingsDouble:
            scalar.isDouble = true;
            scalar.number = value.scalar.f64;
            break;
        // A tag without a case above, such as a string or an object, leaves zero: the text "5"
        // read into an int gives 0.
        default:
            break;
    }
    return scalar;
}

// Toward zero into the unsigned 64-bit range: negative values and NaN give 0.
uint64_t DoubleToUInt64(double number)
{
    // Written as a negated comparison because an ordered comparison with NaN is false; NaN
    // therefore ends here and not in the cast.
    if (!(number > 0.0))
        return 0;
    // This constant is 2 to the power 64, the first double past the range; UINT64_MAX itself has
    // no exact double. A cast from here on up would be undefined.
    if (number >= 18446744073709551616.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(number);
}

// Converts without range checks. An int32 of 300 read as uint8_t gives 44 (300 - 256), a double of
// 3.9 read as an int gives 3, and a null value gives zero.
template <class T>
T ConvertScalar(const RemoteSettingsValue* value)
{
    const RemoteSettingsScalar scalar = value ? ToScalar(*value) : RemoteSettingsScalar();
    if constexpr (std::is_floating_point_v<T>)
    {
        if (scalar.isDouble)
            return static_cast<T>(scalar.number);
        // Here the top bit is not a sign: a uint64 of 18446744073709551615 reads as about 1.8e19,
        // whereas the signed path below would make it -1.
        if (scalar.isUnsigned)
            return static_cast<T>(scalar.bits);
        return static_cast<T>(static_cast<int64_t>(scalar.bits));
    }
    else
    {
        // Integers take the low bits (two's complement truncation).
        return static_cast<T>(scalar.isDouble ? DoubleToUInt64(scalar.number) : scalar.bits);
    }
}

// Entry i names row i / 4 and column i % 4, while the matrix is stored by columns. So "e01" (i =
// 1) fills m_Data[4] and "e10" (i = 4) fills m_Data[1].
const char* const kMatrixMemberNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                            "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
// Sized by Gradient::kMaxKeys but spelled out for eight keys, as are the two tables below: with a
// larger limit the entries beyond would be null names.
const char* const kGradientKeyNames[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
const char* const kGradientColorTimeNames[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                 "ctime4", "ctime5", "ctime6", "ctime7"};
const char* const kGradientAlphaTimeNames[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                 "atime4", "atime5", "atime6", "atime7"};
// The order must match the index of m_States, since ReadCurrent pairs the two by position.
const char* const kStyleStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                             "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

// An 8-bit colour packed in one number: red in the lowest byte.
ColorRGBA UnpackColor(uint32_t rgba)
{
    // For 0x80402010 this gives red 0x10, green 0x20, blue 0x40 and alpha 0x80.
    ColorRGBA color;
    color.r = static_cast<uint8_t>(rgba);
    color.g = static_cast<uint8_t>(rgba >> 8);
    color.b = static_cast<uint8_t>(rgba >> 16);
    color.a = static_cast<uint8_t>(rgba >> 24);
    return color;
}

// An engine reference inside a native value: {"instanceID": id}.
void TransferObjectInstanceID(RemoteSettingsRead& reader, int32_t& instanceID, const char* name)
{
    reader.TransferMember(name, [&] {
        // Starts at zero, so a member that is present without an "instanceID" clears the reference
        // instead of keeping the old id.
        int32_t read = 0;
        reader.Transfer(read, "instanceID");
        instanceID = read;
    });
}

// A bool member of a native value: the low byte of the value decides.
void TransferNativeBool(RemoteSettingsRead& reader, bool& value, const char* name)
{
    // A value of 1 gives true, but 256 has a zero low byte and 0.5 is cut to 0, so both give
    // false. An absent member leaves the bool alone.
    reader.TransferMember(name, [&] { value = ConvertScalar<uint8_t>(reader.GetCurrentValue()) != 0; });
}
} // namespace

// Fills value from the current settings value, with the branch picked at compile time from T.
// Composites look their parts up by name, and a part missing from the settings keeps what value
// held on entry, so callers choose the defaults by how they initialise it. The names are the keys
// of the format; renaming one here stops existing settings from being read.
template <class T>
void RemoteSettingsRead::ReadCurrent(T& value)
{
    RemoteSettingsRead& reader = *this;
    if constexpr (std::is_arithmetic_v<T>)
        value = ConvertScalar<T>(m_Value);
    else if constexpr (std::is_same_v<T, core::string>)
    {
        // Numbers are not turned into text: a string field whose setting is the number 12 becomes
        // empty, not "12".
        if (m_Value->tag == kRemoteSettingsString)
            value = m_Value->text;
        else
            value.clear();
    }
    else if constexpr (std::is_same_v<T, Vector2f>)
    {
        reader.Transfer(value.x, "x");
        reader.Transfer(value.y, "y");
    }
    else if constexpr (std::is_same_v<T, Vector3f>)
    {
        reader.Transfer(value.x, "x");
        reader.Transfer(value.y, "y");
        reader.Transfer(value.z, "z");
    }
    else if constexpr (std::is_same_v<T, Vector2Int>)
    {
        reader.Transfer(value.x, "x");
        reader.Transfer(value.y, "y");
    }
    else if constexpr (std::is_same_v<T, Vector3Int>)
    {
        reader.Transfer(value.x, "x");
        reader.Transfer(value.y, "y");
        reader.Transfer(value.z, "z");
    }
    else if constexpr (std::is_same_v<T, Vector4f> || std::is_same_v<T, Quaternionf>)
    {
        reader.Transfer(value.x, "x");
        reader.Transfer(value.y, "y");
        reader.Transfer(value.z, "z");
        reader.Transfer(value.w, "w");
    }
    else if constexpr (std::is_same_v<T, ColorRGBAf>)
    {
        reader.Transfer(value.r, "r");
        reader.Transfer(value.g, "g");
        reader.Transfer(value.b, "b");
        reader.Transfer(value.a, "a");
    }
    else if constexpr (std::is_same_v<T, AABB>)
    {
        reader.Transfer(value.m_Center, "m_Center");
        reader.Transfer(value.m_Extent, "m_Extent");
    }
    else if constexpr (std::is_same_v<T, BoundsInt>)
    {
        reader.Transfer(value.m_Position, "m_Position");
        reader.Transfer(value.m_Size, "m_Size");
    }
    else if constexpr (std::is_same_v<T, Rectf> || std::is_same_v<T, RectInt>)
    {
        reader.Transfer(value.x, "x");
        reader.Transfer(value.y, "y");
        reader.Transfer(value.width, "width");
        reader.Transfer(value.height, "height");
    }
    else if constexpr (std::is_same_v<T, Matrix4x4f>)
    {
        // "e<row><column>" lies at column * 4 + row.
        for (int i = 0; i < 16; ++i)
            reader.Transfer(value.m_Data[(i % 4) * 4 + i / 4], kMatrixMemberNames[i]);
    }
    else if constexpr (std::is_same_v<T, ColorRGBA>)
    {
        uint32_t rgba = 0;
        reader.Transfer(rgba, "rgba");
        // rgba is still 0 when the member is missing, and unpacking that would turn the colour
        // into transparent black.
        if (reader.WasFound())
            value = UnpackColor(rgba);
    }
    else if constexpr (std::is_same_v<T, BitField>)
    {
        reader.Transfer(value.m_Bits, "m_Bits");
        // The first form held 16 bits; its "everything" bit widens to the upper half.
        if ((value.m_Bits & (1u << 5)) != 0)
            value.m_Bits |= 0xFFFF0000u;
    }
    else if constexpr (std::is_same_v<T, PropertyName>)
        reader.Transfer(value.id, "id");
    else if constexpr (std::is_same_v<T, SphericalHarmonicsL2>)
    {
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        {
            // The %2d pads with a blank, so index 3 is looked up as "sh[ 3]" and index 12 as
            // "sh[12]". Both take six characters and a terminator, which fit in the eight bytes.
            char name[8];
            snprintf(name, sizeof(name), "sh[%2d]", i);
            reader.Transfer(value.sh[i], name);
        }
    }
    else if constexpr (std::is_same_v<T, Keyframe>)
    {
        reader.Transfer(value.time, "time");
        reader.Transfer(value.value, "value");
        reader.Transfer(value.inSlope, "inSlope");
        reader.Transfer(value.outSlope, "outSlope");
        reader.Transfer(value.weightedMode, "weightedMode");
        reader.Transfer(value.inWeight, "inWeight");
        reader.Transfer(value.outWeight, "outWeight");
    }
    else if constexpr (std::is_same_v<T, AnimationCurve>)
    {
        reader.TransferMember("m_Curve", [&] {
            dynamic_array<Keyframe>& keys = value.GetKeysForEditing();
            // Cleared before the type test, so an "m_Curve" that is not an array leaves a curve
            // without keys; an absent one keeps its keys.
            keys.clear();
            if (!reader.IsCurrentArray())
                return;
            // Sized in full first because the elements are written by index; parts missing from a
            // key stay at those of Keyframe(0, 0).
            keys.resize_filled(reader.GetCurrentValue()->elements.size(), Keyframe(0.0f, 0.0f));
            reader.ForEachElement([&](size_t i) { reader.ReadCurrent(keys[i]); });
        });
        // Each mode goes through a local that starts at the current setting, so an absent member
        // just sets the same mode again.
        int32_t mode = value.GetPreInfinity();
        reader.Transfer(mode, "m_PreInfinity");
        value.SetPreInfinity(mode);
        mode = value.GetPostInfinity();
        reader.Transfer(mode, "m_PostInfinity");
        value.SetPostInfinity(mode);
        mode = value.GetRotationOrder();
        reader.Transfer(mode, "m_RotationOrder");
        value.SetRotationOrder(mode);
        // The keys were changed directly in their array, so what the curve has cached no longer
        // matches them.
        value.InvalidateCache();
    }
    else if constexpr (std::is_same_v<T, Gradient>)
    {
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            // An absent key or "rgba" keeps the key's colour.
            reader.TransferMember(kGradientKeyNames[i], [&] {
                uint32_t rgba = 0;
                reader.Transfer(rgba, "rgba");
                if (!reader.WasFound())
                    return;
                const ColorRGBA packed = UnpackColor(rgba);
                value.GetKey(i) = ColorRGBAf(packed.r / 255.0f, packed.g / 255.0f, packed.b / 255.0f, packed.a / 255.0f);
            });
        }
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            reader.Transfer(value.GetColorTime(i), kGradientColorTimeNames[i]);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            reader.Transfer(value.GetAlphaTime(i), kGradientAlphaTimeNames[i]);
        reader.Transfer(value.m_Mode, "m_Mode");
        reader.Transfer(value.m_NumColorKeys, "m_NumColorKeys");
        reader.Transfer(value.m_NumAlphaKeys, "m_NumAlphaKeys");
        // Last, so that both checks see the keys, times and counts just read.
        value.ValidateColorKeys();
        value.ValidateAlphaKeys();
    }
    else if constexpr (std::is_same_v<T, RectOffset>)
    {
        reader.Transfer(value.m_Left, "m_Left");
        reader.Transfer(value.m_Right, "m_Right");
        reader.Transfer(value.m_Top, "m_Top");
        reader.Transfer(value.m_Bottom, "m_Bottom");
    }
    else if constexpr (std::is_same_v<T, GUIStyleState>)
    {
        TransferObjectInstanceID(reader, value.m_Background, "m_Background");
        reader.Transfer(value.m_TextColor, "m_TextColor");
    }
    else
    {
        // The last branch takes GUIStyle alone, so a type without a branch of its own fails to
        // compile instead of being read as a style.
        static_assert(std::is_same_v<T, GUIStyle>);
        reader.Transfer(value.m_Name, "m_Name");
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            reader.Transfer(value.m_States[i], kStyleStateNames[i]);
        reader.Transfer(value.m_Border, "m_Border");
        reader.Transfer(value.m_Margin, "m_Margin");
        reader.Transfer(value.m_Padding, "m_Padding");
        reader.Transfer(value.m_Overflow, "m_Overflow");
        TransferObjectInstanceID(reader, value.m_Font, "m_Font");
        reader.Transfer(value.m_FontSize, "m_FontSize");
        reader.Transfer(value.m_FontStyle, "m_FontStyle");
        reader.Transfer(value.m_Alignment, "m_Alignment");
        TransferNativeBool(reader, value.m_WordWrap, "m_WordWrap");
        TransferNativeBool(reader, value.m_RichText, "m_RichText");
        reader.Transfer(value.m_TextClipping, "m_TextClipping");
        reader.Transfer(value.m_ImagePosition, "m_ImagePosition");
        reader.Transfer(value.m_ContentOffset, "m_ContentOffset");
        reader.Transfer(value.m_FixedWidth, "m_FixedWidth");
        reader.Transfer(value.m_FixedHeight, "m_FixedHeight");
        TransferNativeBool(reader, value.m_StretchWidth, "m_StretchWidth");
        TransferNativeBool(reader, value.m_StretchHeight, "m_StretchHeight");
    }
}

namespace
{
// The cast holds because these routines are installed for this transfer kind alone, whose transfer
// is a RemoteSettingsRead.
RemoteSettingsRead& Reader(const CommandRunContext& context)
{
    return *static_cast<RemoteSettingsRead*>(context.transfer);
}

// Elements: a value that is not an array gives none; found either way.
template <class Container>
void ReadNativeArray(RemoteSettingsRead& reader, Container& elements, const char* name, const typename Container::value_type& fresh)
{
    reader.TransferMember(name, [&] {
        if (!reader.IsCurrentArray())
            return;
        // Elements begin as copies of fresh, so a part that an element lacks takes its value from
        // there.
        elements.resize(reader.GetCurrentValue()->elements.size(), fresh);
        reader.ForEachElement([&](size_t i) { reader.ReadCurrent(elements[i]); });
    });
}

// ---- Values ------------------------------------------------------------------------------

template <class T>
struct ReadValueField
{
    // Reads straight into the managed field, so missing parts keep their present values: {"x": 1}
    // on a three-part vector changes x and leaves y and z.
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        // Without a target object the read still runs, into scratch, and its result is dropped.
        T scratch{};
        T& value = context.target.object ? *static_cast<T*>(GetFieldAddress(context.target, command.fieldOffset)) : scratch;
        Reader(context).Transfer(value, command.fieldName);
    }
};

template <class T>
struct ReadValueArray
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        RemoteSettingsRead& reader = Reader(context);
        std::vector<T, LabelledAllocator<T>> native{LabelledAllocator<T>(kMemTempAlloc)};
        ReadNativeArray(reader, native, command.fieldName, T{});
        // An absent member leaves the managed array as it is, while an empty array or a value of
        // another kind resizes it to zero.
        if (!reader.WasFound())
            return;
        ArraySlot& slot = *context.arraySlot;
        const int32_t count = static_cast<int32_t>(native.size());
        ResizeManagedArray(slot, command.elementClass, count);
        // One copy fills the whole array, which relies on a native T having the same layout as the
        // managed element.
        if (slot.array && count > 0)
            memcpy(GetManagedArrayElement(slot, 0, sizeof(T)), native.data(), static_cast<size_t>(count) * sizeof(T));
    }
};

template <class T>
struct ReadFixedBuffer
{
    static void Run(const SerializationCommandPayload& command, CommandRunContext& context)
    {
        std::vector<T, LabelledAllocator<T>> native{LabelledAllocator<T>(kMemTempAlloc)};
        ReadNativeArray(Reader(context), native, command.fieldName, T{});
        if (!context.target.object)
            return;
        // The buffer cannot grow, so extra elements are dropped. With 16 bytes of int32_t the
        // capacity is 4: six elements in the settings give the first 4, while two overwrite the
        // first 2 and leave the others unchanged.
        const uint64_t capacity = static_cast<uint64_t>(Scripting::GetClassArrayElementSize(command.typeClass)) / sizeof(T);
        const uint64_t kept = native.size() < capacity ? native.size() : capacity;
        if (kept > 0)
            memcpy(GetFieldAddress(context.target, command.fieldOffset), native.data(), kept * sizeof(T));
    }
};

// ---- Strings -----------------------------------------------------------------------------

ScriptingObjectPtr NewManagedString(const core::string& text)
{
    return reinterpret_cast<ScriptingObjectPtr>(Scripting::NewStringWithLength(text.c_str(), text.size()));
}

void ReadStringField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    RemoteSettingsRead& reader = Reader(context);
    core::string text(kMemTempAlloc);
    reader.Transfer(text, command.fieldName);
    // A member that is present but not a string stores an empty string; an absent one leaves the
    // reference alone.
    if (reader.WasFound())
        StoreReference(context, command, NewManagedString(text));
}

void ReadStringArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    RemoteSettingsRead& reader = Reader(context);
    std::vector<core::string, LabelledAllocator<core::string>> texts{LabelledAllocator<core::string>(kMemTempAlloc)};
    ReadNativeArray(reader, texts, command.fieldName, core::string(kMemTempAlloc));
    if (!reader.WasFound())
        return;
    ArraySlot& slot = *context.arraySlot;
    const int32_t count = static_cast<int32_t>(texts.size());
    ResizeManagedArray(slot, command.elementClass, count);
    for (int32_t i = 0; i < count && slot.array; ++i)
        StoreElement(slot, i, NewManagedString(texts[static_cast<size_t>(i)]));
}

// ---- Wrappers ----------------------------------------------------------------------------

template <class Native>
void ReadWrapperField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const WrappedValueType& type = GetWrappedValueType<Native>();
    // A temporary native value made from the type alone, so parts missing from the settings take
    // the new value's defaults, not those of the object now in the field; ReadValueField differs
    // in this. If there is no native value, the field is left as it is.
    const ScopedWrappedValue value(type);
    if (!value.Get())
        return;
    RemoteSettingsRead& reader = Reader(context);
    reader.Transfer(*static_cast<Native*>(value.Get()), command.fieldName);
    if (!reader.WasFound() || !context.target.object)
        return;
    void* slot = GetFieldAddress(context.target, command.fieldOffset);
    NativeToManagedWrapper(type, command.typeClass, value.Get(), slot);
    // A style is told only after its native data is in place. The object is loaded from the slot
    // because that is where NativeToManagedWrapper has put its result.
    if (type.isStyle)
        InvokeInternalOnAfterDeserialize(LoadScriptingReference(slot));
}

template <class Native>
void ReadWrapperArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const WrappedValueType& type = GetWrappedValueType<Native>();
    RemoteSettingsRead& reader = Reader(context);
    WrappedValueList values(type);
    reader.TransferMember(command.fieldName, [&] {
        if (!reader.IsCurrentArray())
            return;
        reader.ForEachElement([&](size_t) {
            // An element for which Add gives null is not read, and the managed array is later
            // sized by what the list holds, not by the settings' count.
            if (void* value = values.Add())
                reader.ReadCurrent(*static_cast<Native*>(value));
        });
    });
    if (!reader.WasFound())
        return;
    ArraySlot& slot = *context.arraySlot;
    const int32_t read = static_cast<int32_t>(values.size());
    ResizeManagedArray(slot, command.elementClass, read);
    for (int32_t i = 0; i < read && slot.array; ++i)
        NativeToManagedWrapper(type, command.elementClass, values[static_cast<uint64_t>(i)], GetManagedArrayElement(slot, i, kReferenceSize));
    if (!type.isStyle)
        return;
    // A second pass, so that a style's callback runs only when the whole array has its native
    // data.
    for (int32_t i = 0; i < read && slot.array; ++i)
        InvokeInternalOnAfterDeserialize(LoadScriptingReference(GetManagedArrayElement(slot, i, kReferenceSize)));
}

// ---- Engine object references ------------------------------------------------------------

// The instance id, or with option bit 0 the file-local pair converted.
int32_t ReadObjectReference(RemoteSettingsRead& reader)
{
    // Both parts start at zero, so a reference without members comes out as 0. Without option bit
    // 0, {"m_FileID": 42} gives 42 and "m_PathID" has no effect.
    LocalIdentifierInFile identifier{};
    reader.Transfer(identifier.fileID, "m_FileID");
    reader.Transfer(identifier.pathID, "m_PathID");
    if ((reader.GetOptions() & 1u) == 0)
        return identifier.fileID;
    // A path of 0 stands for no object and skips the conversion, whatever the file part says.
    return identifier.pathID == 0 ? 0 : LocalIdentifierToInstanceID(identifier);
}

void ReadObjectReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    RemoteSettingsRead& reader = Reader(context);
    int32_t instanceID = 0;
    reader.TransferMember(command.fieldName, [&] { instanceID = ReadObjectReference(reader); });
    if (reader.WasFound())
        StoreReference(context, command, ResolveObjectReferenceForField(instanceID, command.typeClass, reader.GetOptions()));
}

void ReadObjectReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    RemoteSettingsRead& reader = Reader(context);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    reader.TransferMember(command.fieldName, [&] {
        if (!reader.IsCurrentArray())
            return;
        ids.resize_zeroed(reader.GetCurrentValue()->elements.size());
        reader.ForEachElement([&](size_t i) { ids[i] = ReadObjectReference(reader); });
    });
    if (!reader.WasFound())
        return;
    ArraySlot& slot = *context.arraySlot;
    const int32_t read = static_cast<int32_t>(ids.size());
    ResizeManagedArray(slot, command.elementClass, read);
    for (int32_t i = 0; i < read && slot.array; ++i)
        StoreElement(slot, i, ResolveObjectReferenceForField(ids[static_cast<size_t>(i)], command.elementClass, reader.GetOptions()));
}

// ---- Nested serializable classes and structs ---------------------------------------------

void ReadNestedField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    // Target and commands are taken before the look-up: if the member is absent, the nested
    // commands must still be consumed, or the outer run would go on with them as its own.
    const CommandTarget nested = GetOrCreateNestedTarget(command, context);
    CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    Reader(context).TransferMember(command.fieldName, [&] { RunNestedCommands(range, context.transfer, nested); });
}

void ReadNestedArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    const CommandCursor range = TakeNestedCommands(context, command.nestedCommandCount);
    RemoteSettingsRead& reader = Reader(context);
    ArraySlot& slot = *context.arraySlot;
    reader.TransferMember(command.fieldName, [&] {
        if (!reader.IsCurrentArray())
        {
            // A present value of another kind empties the array. With an absent member this code
            // does not run, so the array then stays as it is.
            ResizeManagedArray(slot, command.elementClass, 0);
            return;
        }
        ResizeManagedArray(slot, command.elementClass, static_cast<int32_t>(reader.GetCurrentValue()->elements.size()));
        reader.ForEachElement([&](size_t i) {
            if (!slot.array)
                return;
            // A run moves its cursor forward, so each element starts from a fresh copy of the
            // range.
            CommandCursor run = range;
            RunNestedCommands(run, context.transfer, ManagedArrayElementTarget(slot, command.elementClass, static_cast<int32_t>(i)));
        });
    });
}

// ---- Fields held by reference ------------------------------------------------------------

// The "id" of {"id": n}; false when the member is absent, not an object or without one.
bool TransferManagedReference(RemoteSettingsRead& reader, int32_t& id, const char* name)
{
    bool hasId = false;
    reader.TransferMember(name, [&] {
        reader.Transfer(id, "id");
        // Captured straight after the look-up of "id", since a member that is present but has no
        // "id" must count as false.
        hasId = reader.WasFound();
    });
    return hasId;
}

void ReadManagedReferenceField(const SerializationCommandPayload& command, CommandRunContext& context)
{
    RemoteSettingsRead& reader = Reader(context);
    int32_t id = 0;
    // Nothing is assigned here: the registry only notes the target field and the id, so until that
    // entry is resolved the field keeps the reference it had.
    if (TransferManagedReference(reader, id, command.fieldName))
        AddPendingFieldReference(reader.GetManagedReferencesRegistry(), context.target, command, id);
}

void ReadManagedReferenceArray(const SerializationCommandPayload& command, CommandRunContext& context)
{
    RemoteSettingsRead& reader = Reader(context);
    ArraySlot& slot = *context.arraySlot;
    reader.TransferMember(command.fieldName, [&] {
        if (!reader.IsCurrentArray())
        {
            ResizeManagedArray(slot, command.elementClass, 0);
            return;
        }
        ResizeManagedArray(slot, command.elementClass, static_cast<int32_t>(reader.GetCurrentValue()->elements.size()));
        reader.ForEachElement([&](size_t i) {
            int32_t id = 0;
            // Elements wrap the reference once more than a field does: a field is {"id": 7}, an
            // element {"reference": {"id": 7}}.
            if (TransferManagedReference(reader, id, "reference"))
                AddPendingElementReference(reader.GetManagedReferencesRegistry(), slot, command.elementClass, static_cast<int32_t>(i), id);
        });
    });
}

void BuildRemoteSettingsReadRoutines(TransferKindRoutines& routines)
{
    // The plain values get their field, array and fixed-buffer routines here. The rows set below
    // end in null because ReadFixedBuffer serves the plain values only.
    FillPlainValueRows<ReadValueField, ReadValueField, ReadValueArray, ReadFixedBuffer>(routines);
    routines.rows[kBuiltinRowColor32] = BuiltinTypeRoutines{&ReadValueField<ColorRGBA>::Run, &ReadValueArray<ColorRGBA>::Run, nullptr};
    routines.rows[kBuiltinRowLayerMask] = BuiltinTypeRoutines{&ReadValueField<BitField>::Run, &ReadValueArray<BitField>::Run, nullptr};
    routines.rows[kBuiltinRowString] = BuiltinTypeRoutines{&ReadStringField, &ReadStringArray, nullptr};
    // The wrapper types are managed objects around a native value, so they need a conversion step
    // and cannot be read in place.
    routines.rows[kBuiltinRowAnimationCurve] =
        BuiltinTypeRoutines{&ReadWrapperField<AnimationCurve>, &ReadWrapperArray<AnimationCurve>, nullptr};
    routines.rows[kBuiltinRowGradient] = BuiltinTypeRoutines{&ReadWrapperField<Gradient>, &ReadWrapperArray<Gradient>, nullptr};
    routines.rows[kBuiltinRowRectOffset] = BuiltinTypeRoutines{&ReadWrapperField<RectOffset>, &ReadWrapperArray<RectOffset>, nullptr};
    routines.rows[kBuiltinRowGUIStyle] = BuiltinTypeRoutines{&ReadWrapperField<GUIStyle>, &ReadWrapperArray<GUIStyle>, nullptr};
    routines.invokeCallback = &InvokeSerializationCallback<RemoteSettingsRead>;
    routines.transferArrayOrList = &TransferArrayOrList<RemoteSettingsRead>;
    routines.nestedObject = BuiltinTypeRoutines{&ReadNestedField, &ReadNestedArray, nullptr};
    routines.objectReference = BuiltinTypeRoutines{&ReadObjectReferenceField, &ReadObjectReferenceArray, nullptr};
    routines.managedReference = BuiltinTypeRoutines{&ReadManagedReferenceField, &ReadManagedReferenceArray, nullptr};
}

void BuildRemoteSettingsReadCommandLists(ScriptingClassPtr klass, ClassSerializationCommands& commands, bool& depthWarningLogged)
{
    BuildSerializationCommandListForKind(kTransferKindRemoteSettingsRead, klass, commands, depthWarningLogged);
}
} // namespace

void CreateRemoteSettingsReadTraits()
{
    TransferKindRoutines routines;
    BuildRemoteSettingsReadRoutines(routines);
    IMGUIModule* module = GetIMGUIModule();
    CreateTransferFunctionScriptingTraits(kTransferKindRemoteSettingsRead, routines, module ? module->GetGUIStyleClass() : nullptr);
}

void RegisterRemoteSettingsRead()
{
    // The traits are built when this callback fires, not at registration.
    // UnregisterRemoteSettingsRead must name the same two functions to undo both hooks.
    GlobalCallbacks::Get().scriptingManagerReady.Register(&CreateRemoteSettingsReadTraits);
    RegisterSerializationCommandsBuilder(&BuildRemoteSettingsReadCommandLists);
}

void UnregisterRemoteSettingsRead()
{
    GlobalCallbacks::Get().scriptingManagerReady.Unregister(&CreateRemoteSettingsReadTraits);
    UnregisterSerializationCommandsBuilder(&BuildRemoteSettingsReadCommandLists);
}

void ReadManagedObjectFromRemoteSettings(const RemoteSettingsMembers& members, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                         uint32_t options)
{
    // Held for the whole read, because members may belong to the store, and a parse on another
    // thread would otherwise swap them out and destroy them midway.
    Mutex::AutoLock lock(GetRemoteSettingsLock());
    RemoteSettingsRead reader(members, options);
    // Its pending assignments are never resolved: no objects come with the settings.
    TransferScriptingObjectWithKind(reader, kTransferKindRemoteSettingsRead, object, klass, nullptr);
}

bool ReadManagedObjectFromRemoteSettings(const QuarnEngine::Analytics::RemoteSettings& listener, ScriptingObjectPtr object,
                                         ScriptingClassPtr klass, uint32_t options)
{
    // Taken before the section pointer is fetched and kept until the read ends, so the pointer
    // cannot go stale in between. The call below locks again, which the mutex has to permit on one
    // thread.
    Mutex::AutoLock lock(GetRemoteSettingsLock());
    const RemoteSettingsMembers* section = listener.GetSectionValues();
    if (!section)
        return false;
    ReadManagedObjectFromRemoteSettings(*section, object, klass, options);
    return true;
}
