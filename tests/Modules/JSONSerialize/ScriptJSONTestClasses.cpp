#include "tests/Modules/JSONSerialize/ScriptJSONTestClasses.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Support/InternalCallRows.h"

namespace ScriptJSONTests
{
std::vector<std::string> gScriptJSONCallbackLog;
bool gScriptJSONStyleThrows = false;

void JStyle::ctor()
{
    IMGUIModule* module = GetIMGUIModule();
    m_NativePtr = module ? module->CreateGUIStyle() : nullptr;
}
void JStyle::Finalize()
{
    if (IMGUIModule* module = GetIMGUIModule(); module && m_NativePtr)
        module->DestroyGUIStyle(m_NativePtr);
    m_NativePtr = nullptr;
}
void JStyle::InternalOnAfterDeserialize()
{
    gScriptJSONCallbackLog.push_back(std::string("style ") + (m_NativePtr ? static_cast<GUIStyle*>(m_NativePtr)->m_Name.c_str() : ""));
    if (gScriptJSONStyleThrows)
        CorlibRaise("InvalidOperationException", "style failed");
}
void JCallbacks::OnBeforeSerialize()
{
    gScriptJSONCallbackLog.push_back("OnBeforeSerialize");
}
void JCallbacks::OnAfterDeserialize()
{
    gScriptJSONCallbackLog.push_back("OnAfterDeserialize " + std::to_string(m_Value));
}

namespace
{
constexpr uint32_t kJSONSerializable = kKavexClassPublic | kKavexClassSerializable;
} // namespace

using QuarnEngine::SerializeReference;
using System::Runtime::CompilerServices::FixedBufferAttribute;

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JStyle", JStyle, KavexObject)
    kx.Flags(kJSONSerializable | kKavexClassSealed);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<&Self::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", kKavexMethodPublic);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JTriple", JTriple, System::ValueType)
    kx.Flags(kJSONSerializable | kKavexClassSealed);
    kx.Field("a", &Self::a);
    kx.Field("b", &Self::b);
    kx.Field("c", &Self::c);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JFixedInts", JFixedInts, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("FixedElementField", &Self::FixedElementField);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JBufferHolder", JBufferHolder, System::ValueType)
    kx.Flags(kJSONSerializable | kKavexClassSealed);
    kx.Field("m_Buffer", &Self::m_Buffer);
    kx.FieldAttribute<FixedBufferAttribute>();
    kx.Field("m_After", &Self::m_After);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JNested", JNested, KavexObject)
    kx.Flags(kJSONSerializable);
    kx.Field("m_Constructed", &Self::m_Constructed, kKavexFieldPrivate);
    kx.Field("v", &Self::v);
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JShape", JShape, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JNode", JNode, KavexObject)
    kx.Flags(kJSONSerializable);
    kx.Implements<JShape>();
    kx.Field("m_Value", &Self::m_Value);
    kx.Field("m_Extra", &Self::m_Extra);
    kx.Field("m_Next", &Self::m_Next);
    kx.FieldAttribute<SerializeReference>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JOther", JOther, KavexObject)
    kx.Flags(kJSONSerializable);
    kx.Implements<JShape>();
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JAbstractNode", JAbstractNode, KavexObject)
    kx.Flags(kJSONSerializable | kKavexClassAbstract);
    kx.Implements<JShape>();
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kScriptJSONImage, "N", "JOuter", JOuter, KavexObject)
    kx.Flags(kKavexClassPublic);
KX_END()

KX_CLASS(kScriptJSONImage, "", "Inner", JOuter::Inner, KavexObject)
    kx.Flags(kJSONSerializable);
    kx.Implements<JShape>();
    kx.NestedIn<JOuter>();
    kx.Field("m_Value", &Self::m_Value);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JEmpty", JEmpty, KavexObject)
    kx.Flags(kJSONSerializable);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JOneInt", JOneInt, KavexObject)
    kx.Flags(kJSONSerializable);
    kx.Field("a", &Self::a);
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JCtorValues", JCtorValues, KavexObject)
    kx.Flags(kJSONSerializable);
    kx.Field("x", &Self::x);
    kx.Field("y", &Self::y);
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JCallbacks", JCallbacks, KavexObject)
    kx.Flags(kJSONSerializable);
    kx.Field("m_Value", &Self::m_Value);
    kx.Method<&Self::OnBeforeSerialize>("OnBeforeSerialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnAfterDeserialize>("OnAfterDeserialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Implements<QuarnEngine::ISerializationCallbackReceiver>();
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JEverything", JEverything, KavexObject)
    kx.Flags(kJSONSerializable);
    KX_FIELD(m_Int);
    KX_FIELD(m_Bool);
    KX_FIELD(m_Single);
    KX_FIELD(m_String);
    KX_FIELD(m_Vector3);
    KX_FIELD(m_Vector3Int);
    KX_FIELD(m_Vector2);
    KX_FIELD(m_Vector2Int);
    KX_FIELD(m_Quaternion);
    KX_FIELD(m_Color);
    KX_FIELD(m_Bounds);
    KX_FIELD(m_BoundsInt);
    KX_FIELD(m_Byte);
    KX_FIELD(m_Int16);
    KX_FIELD(m_Int64);
    KX_FIELD(m_Char);
    KX_FIELD(m_Vector4);
    KX_FIELD(m_Rect);
    KX_FIELD(m_RectInt);
    KX_FIELD(m_Matrix);
    KX_FIELD(m_Color32);
    KX_FIELD(m_Mask);
    KX_FIELD(m_PropertyName);
    KX_FIELD(m_Harmonics);
    KX_FIELD(m_Curve);
    KX_FIELD(m_Gradient);
    KX_FIELD(m_Offset);
    KX_FIELD(m_SByte);
    KX_FIELD(m_UInt16);
    KX_FIELD(m_UInt32);
    KX_FIELD(m_UInt64);
    KX_FIELD(m_Double);
    KX_FIELD(m_Style);
    KX_FIELD(m_Ints);
    KX_FIELD(m_IntList);
    KX_FIELD(m_Strings);
    KX_FIELD(m_Rects);
    KX_FIELD(m_Masks);
    KX_FIELD(m_Curves);
    KX_FIELD(m_Styles);
    KX_FIELD(m_Buffers);
    KX_FIELD(m_Triple);
    KX_FIELD(m_Nested);
    KX_FIELD(m_NestedArray);
    KX_FIELD(m_NestedList);
    KX_FIELD(m_Triples);
    KX_FIELD(m_GameObject);
    KX_FIELD(m_GameObjects);
    KX_FIELD(m_RefA);
    kx.FieldAttribute<SerializeReference>();
    KX_FIELD(m_RefB);
    kx.FieldAttribute<SerializeReference>();
    KX_FIELD(m_Refs);
    kx.FieldAttribute<SerializeReference>();
KX_END()

KX_CLASS(kScriptJSONImage, kScriptJSONNamespace, "JRefHost", JRefHost, KavexObject)
    kx.Flags(kJSONSerializable);
    KX_FIELD(m_A);
    kx.FieldAttribute<SerializeReference>();
    KX_FIELD(m_B);
    kx.FieldAttribute<SerializeReference>();
    KX_FIELD(m_Null);
    kx.FieldAttribute<SerializeReference>();
    KX_FIELD(m_Any);
    kx.FieldAttribute<SerializeReference>();
    KX_FIELD(m_Other);
    kx.FieldAttribute<SerializeReference>();
    KX_FIELD(m_Many);
    kx.FieldAttribute<SerializeReference>();
KX_END()

namespace
{
// The wrappers' constructors and the JSON utility reach their internal calls,
// registered before any test starts the domain.
void RegisterScriptJSONInternalCalls(void*)
{
    static const char* const kClasses[] = {"QuarnEngine.AnimationCurve::", "QuarnEngine.Gradient::", "QuarnEngine.RectOffset::",
                                           "QuarnEngine.JsonUtility::"};
    RegisterInternalCallRowsWithPrefixes(kClasses);
}
void KeepScriptJSONInternalCalls(void*) {}
} // namespace

static StaticInitCleanupEntry gScriptJSONInternalCallsStaticInit(&RegisterScriptJSONInternalCalls, &KeepScriptJSONInternalCalls, 10);
} // namespace ScriptJSONTests
