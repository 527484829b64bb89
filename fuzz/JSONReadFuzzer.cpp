// Arbitrary text through the JSON reader into a record of every field kind,
// through the JSON utility into a script object (nested objects, lists,
// fields held by reference with their "references" member), and through the
// remote-settings tree into the same object: malformed text, deep nesting,
// wrong value types and odd numbers must end in a refusal or a filled
// object, never a crash or a read past the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONScriptFields.h"
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Modules/QuarnAnalytics/RemoteSettingsRead.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/JSONFuzzRecord.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace JSONFuzz
{
constexpr const char kJSONFuzzImage[] = "JSONFuzz.dll";

struct Shape : KavexObject {};
struct Node : KavexObject
{
    int32_t m_Value;
    KavexString* m_Name;
    Shape* m_Next;
};
struct Item : KavexObject
{
    int32_t v;
    KavexArrayOf<float>* m_Values;
};
struct Fields : KavexObject
{
    int32_t m_Int;
    KavexString* m_Text;
    QuarnEngine::Vector3 m_Point;
    QuarnEngine::Matrix4x4 m_Matrix;
    QuarnEngine::LayerMask m_Mask;
    System::Collections::Generic::List<int32_t>* m_IntList;
    KavexArrayOf<KavexString*>* m_Texts;
    Item* m_Item;
    KavexArrayOf<Item*>* m_Items;
    System::Collections::Generic::List<Item*>* m_ItemList;
    QuarnEngine::AnimationCurve* m_Curve;
    QuarnEngine::Gradient* m_Gradient;
    QuarnEngine::GameObject* m_GameObject;
    Node* m_Reference;
    Shape* m_Shape;
    KavexArrayOf<Node*>* m_References;
};

constexpr uint32_t kFuzzSerializable = kKavexClassPublic | kKavexClassSerializable;

KX_CLASS(kJSONFuzzImage, "JSONFuzz", "Shape", Shape, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
KX_END()

KX_CLASS(kJSONFuzzImage, "JSONFuzz", "Node", Node, KavexObject)
    kx.Flags(kFuzzSerializable);
    kx.Implements<Shape>();
    KX_FIELD(m_Value);
    KX_FIELD(m_Name);
    KX_FIELD(m_Next);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

KX_CLASS(kJSONFuzzImage, "JSONFuzz", "Item", Item, KavexObject)
    kx.Flags(kFuzzSerializable);
    KX_FIELD(v);
    KX_FIELD(m_Values);
KX_END()

KX_CLASS(kJSONFuzzImage, "JSONFuzz", "Fields", Fields, KavexObject)
    kx.Flags(kFuzzSerializable);
    KX_FIELD(m_Int);
    KX_FIELD(m_Text);
    KX_FIELD(m_Point);
    KX_FIELD(m_Matrix);
    KX_FIELD(m_Mask);
    KX_FIELD(m_IntList);
    KX_FIELD(m_Texts);
    KX_FIELD(m_Item);
    KX_FIELD(m_Items);
    KX_FIELD(m_ItemList);
    KX_FIELD(m_Curve);
    KX_FIELD(m_Gradient);
    KX_FIELD(m_GameObject);
    KX_FIELD(m_Reference);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    KX_FIELD(m_Shape);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    KX_FIELD(m_References);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

ScriptingClassPtr gJSONFuzzFieldsClass = nullptr;

bool StartJSONFuzzScripting()
{
    if (!StartFuzzObjectModel())
        return false;
    // The wrappers' native values are made through internal calls, bound at domain start.
    RegisterAllInternalCalls();
    if (!EnsureKavexTestDomain())
        return false;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kJSONFuzzImage, 0}});
    RegisterEngineTransferFunctionScriptingTraits(nullptr);
    CreateJSONTransferFunctionScriptingTraits();
    CreateRemoteSettingsReadTraits();
    gJSONFuzzFieldsClass = Scripting::GetClassFromImage(kJSONFuzzImage, "JSONFuzz", "Fields");
    return gJSONFuzzFieldsClass != nullptr;
}
} // namespace JSONFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = JSONFuzz::StartJSONFuzzScripting();
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    {
        std::vector<char> copy = text;
        JSONRead reader(copy.data(), 0, true);
        JSONFuzzRecord record;
        record.Transfer(reader);
    }
    if (!sStarted)
        return 0;
    ScriptingObjectPtr object = Scripting::NewObjectConstructedLogged(JSONFuzz::gJSONFuzzFieldsClass);
    core::string json(text.data(), size, kMemTempAlloc);
    core::string error(kMemTempAlloc);
    JsonUtility::FromJsonOverwrite(json, object, error);
    RemoteSettingsMembers members;
    if (ParseRemoteSettingsMembers(text.data(), members))
        ReadManagedObjectFromRemoteSettings(members, object, JSONFuzz::gJSONFuzzFieldsClass, 0);
    // As the player does each frame: collected wrappers free their native values.
    Scripting::RunPendingFinalizers();
    return 0;
}
