// The log filter, the message type names, the message base and the small
// identifiers of the networking package.
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibNet.h"
#include "managed/networking/NetworkingTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

// Gathers small helpers of the networking package: filtered logging, message type labels, the
// bridge from native code to managed message overrides, bit conversions, and the asset hash and
// object identifiers. The log functions share the level below and consult the filter before they
// build a managed string. A message call runs from the native ReadFrom or WriteTo through
// InvokeVirtual to the override of the record's own class. The KX_CLASS blocks register the types
// with the runtime, and the structs ending in Members adapt signatures that cannot be registered
// as they stand.
int32_t LogFilter::currentLogLevel = 2;

namespace QuarnEngine::Networking
{
// The filter is asked first, so a suppressed message costs no managed string, though the caller
// has already built the text. Developer, debug and info messages all end in DebugLog and differ
// only in the check that lets them through.
void NetworkLogDeveloper(const std::string& text)
{
    if (LogFilter::get_IsDeveloperEnabled())
        QuarnEngine::DebugLog(CorlibStringFromUTF8(text));
}
void NetworkLogDebug(const std::string& text)
{
    if (LogFilter::get_IsDebugEnabled())
        QuarnEngine::DebugLog(CorlibStringFromUTF8(text));
}
void NetworkLogInfo(const std::string& text)
{
    if (LogFilter::get_IsInfoEnabled())
        QuarnEngine::DebugLog(CorlibStringFromUTF8(text));
}
void NetworkLogWarning(const std::string& text)
{
    if (LogFilter::get_IsWarningEnabled())
        QuarnEngine::DebugLogWarning(CorlibStringFromUTF8(text), nullptr);
}
void NetworkLogError(const std::string& text)
{
    if (LogFilter::get_IsErrorEnabled())
        QuarnEngine::DebugLogError(CorlibStringFromUTF8(text));
}
} // namespace QuarnEngine::Networking

// ---- MessageTypeNames

namespace
{
// One label per message type; 19 to 31 have none.
const char* const kTypeLabels[MessageTypeNames::kCount] = {
    "Empty", "ObjectDestroy", "ClientCall", "ObjectSpawn", "Owner", "Command", "LocalPlayerTransform",
    "SyncEvent", "UpdateVars", "SyncList", "ObjectSpawnScene", "NetworkInfo", "SpawnFinished",
    "ObjectHide", "CRC", "LocalClientAuthority", "LocalChildTransform", "Fragment", "PeerClientAuthority",
    "", "", "", "", "", "", "", "", "", "", "", "", "",
    "Connect", "Disconnect", "Error", "Ready", "NotReady", "AddPlayer", "RemovePlayer", "Scene",
    "Animation", "AnimationParameters", "AnimationTrigger", "LobbyReadyToBegin", "LobbySceneLoaded",
    "LobbyAddPlayerFailed", "LobbyReturnToLobby", "ReconnectPlayer"};
} // namespace

KavexString* MessageTypeNames::TypeLabel(int16_t type)
{
    // The cast turns negative types into large indices, so a single comparison guards both ends of
    // the table: -1 becomes 65535 and yields an empty string.
    const uint16_t index = uint16_t(type);
    if (index >= kCount)
        return KavexStringNew("");
    const char* label = kTypeLabels[index];
    if (label[0])
        return KavexStringNew(label);
    // A type inside the table with a blank label shows its number: 20 gives "[20]", while 16 gives
    // "LocalChildTransform".
    return CorlibStringFromUTF8("[" + std::to_string(index) + "]");
}

// ---- NetworkMessageBase

namespace
{
// Walks the methods registered for the base class and returns the first with this name, or null
// when there is none. Overloads are not told apart, so the names looked up here must stay unique
// in that class.
KavexMethod* BaseMethod(const char* name)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<NetworkMessageBase>, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0)
            return method;
    }
    return nullptr;
}

// Runs the record's own override; what it raises goes on to the caller.
void InvokeVirtual(NetworkMessageBase* record, const char* name, KavexObject* argument)
{
    // Both lookups happen on the first call, whichever name it carries, and the results are kept
    // for good. The base class must be registered by then, or a null would be kept as well.
    static KavexMethod* const readFrom = BaseMethod("ReadFrom");
    static KavexMethod* const writeTo = BaseMethod("WriteTo");
    // Turns the base method into the one that the record's actual class provides. Any name other
    // than "ReadFrom" selects WriteTo.
    KavexMethod* method = KavexObjectGetVirtualMethod(record, strcmp(name, "ReadFrom") == 0 ? readFrom : writeTo);
    void* arguments[1] = {argument};
    KavexObject* exception = nullptr;
    // The invoke hands a managed exception back through the last argument instead of raising it,
    // so without the check below a failed read or write would pass unnoticed.
    KavexRuntimeInvoke(method, record, arguments, &exception);
    if (exception)
        KavexRaiseException(exception);
}

// The empty bodies registered for the managed base class. The native ReadFrom and WriteTo cannot
// take their place: those dispatch virtually, so a record without an override would call itself
// without end.
struct NetworkMessageBaseMembers : NetworkMessageBase
{
    void ctor() {}
    void ReadFromBody(MessageReader*) {}
    void WriteToBody(MessageWriter*) {}
};
} // namespace

void NetworkMessageBase::ReadFrom(MessageReader* reader)
{
    InvokeVirtual(this, "ReadFrom", reader);
}

void NetworkMessageBase::WriteTo(MessageWriter* writer)
{
    InvokeVirtual(this, "WriteTo", writer);
}

// ---- NetworkCompat

KavexString* NetworkCompat::GetMethodName(KavexObject* callback)
{
    // A null callback, or a delegate that yields no method, gives an empty string. The cast is
    // unchecked, so the argument has to be a delegate.
    const KavexMethod* method = callback ? CorlibDelegateGetMethod(static_cast<System::Delegate*>(callback)) : nullptr;
    return KavexStringNew(method ? KavexMethodGetName(method) : "");
}

KavexString* NetworkCompat::GetErrorCodeText(KavexObject* socketException)
{
    if (!socketException)
        return KavexStringNew("");
    // The error code is written as plain decimal text. The cast is unchecked here too, so the
    // caller must pass a SocketException.
    return CorlibStringFromUTF8(std::to_string(static_cast<System::Net::Sockets::SocketException*>(socketException)->m_ErrorCode));
}

// ---- FloatBits

float FloatBits::UIntToFloat(uint32_t bits)
{
    float value;
    // Copies the bits and converts no value: 0x3F800000 becomes 1.0f. Going through memcpy avoids
    // reading an integer through a float pointer, which the language does not allow.
    memcpy(&value, &bits, sizeof value);
    return value;
}

// The 64-bit counterpart: 0x3FF0000000000000 becomes 1.0.
double FloatBits::ULongToDouble(uint64_t bits)
{
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// ---- AssetHash

void AssetHash::Reset()
{
    memset(bytes, 0, sizeof bytes);
}

bool AssetHash::IsValid() const
{
    // One non-zero byte is enough. A hash after Reset, or one parsed from null or empty text, is
    // all zero and therefore not valid.
    for (uint8_t byte : bytes)
    {
        if (byte)
            return true;
    }
    return false;
}

// Accepts both letter cases. Any other character counts as 0 and raises no error, so "g1" parses
// like "01".
int32_t AssetHash::HexDigitValue(char16_t character)
{
    if (character >= u'0' && character <= u'9')
        return character - u'0';
    if (character >= u'a' && character <= u'f')
        return character - u'a' + 10;
    if (character >= u'A' && character <= u'F')
        return character - u'A' + 10;
    return 0;
}

namespace
{
constexpr size_t kHashDigits = 32;

AssetHash ParseDigits(const char16_t* characters, size_t length)
{
    // Missing leading digits count as zero: "0" is put in front once per
    // missing character.
    char16_t digits[kHashDigits];
    // Short text is aligned to the right: "1f" gets 30 zeros in front, so the last byte becomes
    // 0x1f and the others 0. Text longer than 32 characters gets no padding, and what follows the
    // first 32 is ignored.
    const size_t padding = length < kHashDigits ? kHashDigits - length : 0;
    for (size_t i = 0; i < kHashDigits; ++i)
        digits[i] = i < padding ? u'0' : characters[i - padding];
    AssetHash hash;
    // Two digits make a byte, the high one first: '1' and 'f' give 16 * 1 + 15 = 31.
    for (size_t k = 0; k < 16; ++k)
        hash.bytes[k] = uint8_t(16 * AssetHash::HexDigitValue(digits[2 * k]) + AssetHash::HexDigitValue(digits[2 * k + 1]));
    return hash;
}
} // namespace

AssetHash AssetHash::Parse(KavexString* text)
{
    // With length 0 all 32 digits come from the padding, so the null pointer is never read and the
    // result is the all-zero hash.
    if (!text)
        return ParseDigits(nullptr, 0);
    return ParseDigits(KavexStringGetChars(text), size_t(KavexStringGetLength(text)));
}

AssetHash AssetHash::Parse(const std::string& text)
{
    // Widens char by char without decoding UTF-8, which is enough for hex digits; a byte outside
    // ASCII takes up a digit position and counts as 0.
    const std::u16string wide(text.begin(), text.end());
    return ParseDigits(wide.data(), wide.size());
}

std::string AssetHash::Text() const
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(kHashDigits);
    for (uint8_t byte : bytes)
    {
        // Writes the high half first, as ParseDigits reads it, so parsing this text gives back the
        // same bytes. The result always has two lower-case digits per byte, leading zeros
        // included.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

bool AssetHash::operator==(const AssetHash& other) const
{
    return memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

// ---- NetworkObjectId

const NetworkObjectId NetworkObjectId::Invalid{0xFFFFFFFFu};
// Distinct from Invalid, whose value has all bits set; the two do not compare equal.
const NetworkObjectId NetworkObjectId::Zero{0};

bool NetworkObjectId::EqualsObject(KavexObject* other) const
{
    // The class must match exactly and is tested before unboxing, because the unboxed memory is
    // read as a NetworkObjectId. A boxed uint holding the same number is therefore not equal.
    if (!other || KavexObjectGetClass(other) != gKavexClassSlot<NetworkObjectId>)
        return false;
    return static_cast<const NetworkObjectId*>(KavexObjectUnbox(other))->m_Value == m_Value;
}

// ---- registration

namespace
{
// Adapters between native and managed strings. ParseText also settles which overload of Parse is
// registered, since the bare name would be ambiguous as a template argument.
struct AssetHashMembers : AssetHash
{
    KavexString* ToString() { return CorlibStringFromUTF8(Text()); }
    static AssetHash ParseText(KavexString* text) { return AssetHash::Parse(text); }
};
// Gives the id the shapes used for registration: a constructor that fills the value in place, a
// managed string for ToString, and an Equals that takes a boxed object.
struct NetworkObjectIdMembers : NetworkObjectId
{
    void ctor(uint32_t value) { m_Value = value; }
    KavexString* ToString() { return CorlibStringFromUTF8(Text()); }
    bool Equals(KavexObject* other) { return EqualsObject(other); }
    int32_t HashCode() { return GetHashCode(); }
};
struct FloatBitsMembers : FloatBits
{
    void ctor() {}
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "LogFilter", LogFilter, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The level is exposed through its accessors; no field is registered for it.
    KX_STATIC(get_currentLogLevel)
    KX_STATIC(set_currentLogLevel)
    KX_STATIC(get_IsDeveloperEnabled)
    KX_STATIC(get_IsDebugEnabled)
    KX_STATIC(get_IsInfoEnabled)
    KX_STATIC(get_IsWarningEnabled)
    KX_STATIC(get_IsErrorEnabled)
    KX_STATIC(get_IsFatalEnabled)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "MessageTypeNames", MessageTypeNames, KavexObject)
    KX_STATIC(TypeLabel)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkMessageBase", NetworkMessageBase, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Method<&NetworkMessageBaseMembers::ctor>(".ctor");
    // The managed names lead to the empty bodies, not to the native methods of the same name, and
    // must be virtual for InvokeVirtual to find an override. BaseMethod searches for exactly these
    // two strings.
    kx.Method<&NetworkMessageBaseMembers::ReadFromBody>("ReadFrom", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&NetworkMessageBaseMembers::WriteToBody>("WriteTo", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkCompat", NetworkCompat, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    KX_STATIC(GetMethodName)
    KX_STATIC(GetErrorCodeText)
KX_END()

namespace
{
// One empty constructor serves all the marker attributes, as they have no fields to set.
struct MarkerMembers : KavexObject
{
    void ctor() {}
};
} // namespace

// A marker attribute: no fields, a parameterless constructor.
#define NETWORK_MARKER_ATTRIBUTE(Name)                                                      \
    KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", #Name, Name, System::Attribute)    \
        kx.Flags(kKavexClassPublic | kKavexClassSealed);                                    \
        kx.Method<&MarkerMembers::ctor>(".ctor");                                           \
    KX_END()

// The macro argument is both the C++ type and, through #Name, the registered class name, so
// renaming one of these types also renames its managed class.
NETWORK_MARKER_ATTRIBUTE(ServerSideAttribute)
NETWORK_MARKER_ATTRIBUTE(ClientSideAttribute)
NETWORK_MARKER_ATTRIBUTE(ServerSideCallbackAttribute)
NETWORK_MARKER_ATTRIBUTE(ClientSideCallbackAttribute)

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "FloatBits", FloatBits, KavexObject)
    kx.Method<&FloatBitsMembers::ctor>(".ctor");
    KX_STATIC(UIntToFloat)
    KX_STATIC(ULongToDouble)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AssetHashBytes", AssetHashBytes, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("FixedElementField", &Self::FixedElementField);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AssetHash", AssetHash, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_Bytes", &Self::m_Bytes);
    kx.FieldAttribute<System::Runtime::CompilerServices::FixedBufferAttribute>();
    KX_METHOD(Reset)
    KX_METHOD(IsValid)
    KX_STATIC(HexDigitValue)
    kx.StaticMethod<&AssetHashMembers::ParseText>("Parse");
    // ToString and Parse keep their managed names here although adapters with other signatures
    // stand behind them.
    kx.Method<&AssetHashMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkObjectId", NetworkObjectId, System::ValueType)
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
    kx.Method<&NetworkObjectIdMembers::ctor>(".ctor");
    KX_METHOD(Value)
    KX_METHOD(IsEmpty)
    kx.Method<&NetworkObjectIdMembers::HashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    // Registered along with GetHashCode, because the two must agree: ids that are equal have to
    // give the same hash, or lookups in hashed collections fail.
    kx.Method<&NetworkObjectIdMembers::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&NetworkObjectIdMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
