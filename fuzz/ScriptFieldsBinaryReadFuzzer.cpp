// Reads arbitrary bytes into a managed object whose class holds every family
// of script field (numbers, strings, math values, arrays, lists, fixed
// buffers, nested structs and classes, curves, gradients, rect offsets,
// engine object references, fields held by reference) through the binary
// script-field reader, or through the tolerant reader against a stored type
// tree parsed from the input: counts that cannot fit must size nothing, and
// no read may leave the data.
//
// Byte 0 holds the options: bit 0 threaded resolution of references, bit 1
// callbacks off, bit 2 the tolerant read, bit 3 byte-swapped data. For the
// tolerant read byte 1 is the stored tree's format version, the tree
// follows, then the object's bytes; otherwise the bytes follow byte 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace ScriptFieldsFuzz
{
constexpr const char kImage[] = "ScriptFieldsFuzz.dll";

struct Pair
{
    int32_t m_First;
    float m_Second;
};
struct FourInts
{
    int32_t FixedElementField;
    int32_t m_Rest[3];
};
struct Buffered
{
    FourInts m_Buffer;
    int16_t m_After;
};
struct Leaf : KavexObject
{
    int32_t m_Value;
    KavexString* m_Text;
};
struct Fields : KavexObject
{
    int32_t m_Int;
    KavexBoolean m_Flag;
    int16_t m_Short;
    KavexString* m_Text;
    QuarnEngine::Matrix4x4 m_Matrix;
    QuarnEngine::Color32 m_Color32;
    KavexArrayOf<uint8_t>* m_Bytes;
    KavexArrayOf<QuarnEngine::Vector3>* m_Points;
    System::Collections::Generic::List<int32_t>* m_IntList;
    KavexArrayOf<KavexString*>* m_Texts;
    Buffered m_Buffered;
    Pair m_Pair;
    Leaf* m_Leaf;
    KavexArrayOf<Leaf*>* m_Leaves;
    KavexArrayOf<Pair>* m_Pairs;
    QuarnEngine::AnimationCurve* m_Curve;
    QuarnEngine::Gradient* m_Gradient;
    QuarnEngine::RectOffset* m_Offset;
    KavexArrayOf<QuarnEngine::AnimationCurve*>* m_Curves;
    QuarnEngine::GameObject* m_GameObject;
    KavexArrayOf<QuarnEngine::Object*>* m_Objects;
    Leaf* m_Shared;
    KavexArrayOf<Leaf*>* m_SharedMany;
};

constexpr uint32_t kSerializable = kKavexClassPublic | kKavexClassSerializable;
} // namespace ScriptFieldsFuzz

using namespace ScriptFieldsFuzz;

KX_CLASS(kImage, "ScriptFieldsFuzz", "Pair", Pair, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    kx.Field("m_First", &Self::m_First);
    kx.Field("m_Second", &Self::m_Second);
KX_END()

KX_CLASS(kImage, "ScriptFieldsFuzz", "FourInts", FourInts, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("FixedElementField", &Self::FixedElementField);
KX_END()

KX_CLASS(kImage, "ScriptFieldsFuzz", "Buffered", Buffered, System::ValueType)
    kx.Flags(kSerializable | kKavexClassSealed);
    kx.Field("m_Buffer", &Self::m_Buffer);
    kx.FieldAttribute<System::Runtime::CompilerServices::FixedBufferAttribute>();
    kx.Field("m_After", &Self::m_After);
KX_END()

KX_CLASS(kImage, "ScriptFieldsFuzz", "Leaf", Leaf, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Value", &Self::m_Value);
    kx.Field("m_Text", &Self::m_Text);
KX_END()

KX_CLASS(kImage, "ScriptFieldsFuzz", "Fields", Fields, KavexObject)
    kx.Flags(kSerializable);
    kx.Field("m_Int", &Self::m_Int);
    kx.Field("m_Flag", &Self::m_Flag);
    kx.Field("m_Short", &Self::m_Short);
    kx.Field("m_Text", &Self::m_Text);
    kx.Field("m_Matrix", &Self::m_Matrix);
    kx.Field("m_Color32", &Self::m_Color32);
    kx.Field("m_Bytes", &Self::m_Bytes);
    kx.Field("m_Points", &Self::m_Points);
    kx.Field("m_IntList", &Self::m_IntList);
    kx.Field("m_Texts", &Self::m_Texts);
    kx.Field("m_Buffered", &Self::m_Buffered);
    kx.Field("m_Pair", &Self::m_Pair);
    kx.Field("m_Leaf", &Self::m_Leaf);
    kx.Field("m_Leaves", &Self::m_Leaves);
    kx.Field("m_Pairs", &Self::m_Pairs);
    kx.Field("m_Curve", &Self::m_Curve);
    kx.Field("m_Gradient", &Self::m_Gradient);
    kx.Field("m_Offset", &Self::m_Offset);
    kx.Field("m_Curves", &Self::m_Curves);
    kx.Field("m_GameObject", &Self::m_GameObject);
    kx.Field("m_Objects", &Self::m_Objects);
    kx.Field("m_Shared", &Self::m_Shared);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_SharedMany", &Self::m_SharedMany);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

namespace
{
ScriptingClassPtr gFieldsClass = nullptr;

bool StartScriptFields()
{
    if (!StartFuzzObjectModel())
        return false;
    // The wrappers' native values are made through internal calls, bound at domain start.
    RegisterAllInternalCalls();
    if (!EnsureKavexTestDomain())
        return false;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kImage, 0}});
    RegisterEngineTransferFunctionScriptingTraits(nullptr);
    RegisterSafeBinaryReadConversions();
    gFieldsClass = Scripting::GetClassFromImage(kImage, "ScriptFieldsFuzz", "Fields");
    return gFieldsClass != nullptr;
}

// The object's bytes read against the stored tree at the start of `data`.
void ReadTolerant(const uint8_t* data, size_t size, uint32_t options, ScriptingObjectPtr object)
{
    if (size < 1)
        return;
    const uint8_t* cursor = data + 1;
    const uint8_t* const end = data + size;
    TypeTree tree(kMemTypeTree);
    if (!tree.Read(cursor, end, data[0], (options & kSwapEndianness) != 0))
        return;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.resize(static_cast<uint64_t>(end - cursor));
    if (!bytes.empty())
        std::memcpy(bytes.data(), cursor, bytes.size());
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), options, kMemSerialization).InitRead(&source, 0, bytes.size());
    if (reader.BeginTransfer(tree.Root().Name(), "Fields", nullptr, true) != SafeBinaryRead::kNotFound)
    {
        TransferScriptingObject(reader, object, gFieldsClass, nullptr);
        reader.EndTransfer();
    }
    reader.GetCachedReader().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartScriptFields();
    if (!sStarted || size < 1)
        return 0;
    const uint32_t options = ((data[0] & 1) ? kThreadedSerialization : 0u) | ((data[0] & 2) ? (1u << 7) : 0u) |
                             ((data[0] & 8) ? static_cast<uint32_t>(kSwapEndianness) : 0u);
    ScriptingObjectPtr object = Scripting::NewObjectConstructedLogged(gFieldsClass);
    if (data[0] & 4)
    {
        ReadTolerant(data + 1, size - 1, options, object);
    }
    else
    {
        BinaryReadTransfer reader(options & ~static_cast<uint32_t>(kSwapEndianness), data + 1, size - 1);
        TransferScriptingObject(reader, object, gFieldsClass, nullptr);
    }
    // As the player does each frame: the wrappers that earlier inputs left
    // to the collector free their native curves and gradients, which would
    // otherwise pile up until a long run crosses the memory cap.
    Scripting::RunPendingFinalizers();
    return 0;
}
