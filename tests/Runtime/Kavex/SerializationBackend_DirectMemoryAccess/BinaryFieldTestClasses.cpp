/*
 * Describes a set of test classes to the class builder field by field, and supplies the few method
 * bodies they need. The two style classes own a native GUIStyle for their whole lifetime: the
 * constructor asks the IMGUI module for it and the finalizer hands it back. Deserialization
 * callbacks leave their traces in static state, either the TestStyle counters or
 * gFieldCallbackLog, where a test can read them afterwards. A static entry at the end hooks the
 * registration of the wrapper classes' internal calls into startup.
 */
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestClasses.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Support/InternalCallRows.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"

namespace FieldSerializationTests
{
// These three are shared by all TestStyle instances and outlive each of them, so counts, names and
// the throw switch carry over from one test to the next unless a test resets them.
int32_t TestStyle::s_AfterDeserializeCalls = 0;
std::vector<std::string> TestStyle::s_AfterDeserializeNames;
bool TestStyle::s_Throw = false;

namespace
{
// Returns null when there is no IMGUI module, so an m_NativePtr can be null even after its
// constructor has run, and code that reads it has to check first.
void* CreateTestNativeStyle()
{
    IMGUIModule* module = GetIMGUIModule();
    return module ? module->CreateGUIStyle() : nullptr;
}

// Takes the pointer by reference so that it can clear the owner's field. A second call then finds
// null and destroys nothing, and a style whose creation returned null passes through harmlessly.
void DestroyTestNativeStyle(void*& style)
{
    IMGUIModule* module = GetIMGUIModule();
    if (module && style)
        module->DestroyGUIStyle(style);
    style = nullptr;
}
} // namespace

void TestStyle::ctor() { m_NativePtr = CreateTestNativeStyle(); }
void TestStyle::Finalize() { DestroyTestNativeStyle(m_NativePtr); }
// The call is counted and named before the throw switch is tested, so a failing callback still
// leaves its trace. With s_Throw set, a first call on a style named "a" leaves a count of 1 and
// the list {"a"}, and only then raises.
void TestStyle::InternalOnAfterDeserialize()
{
    ++s_AfterDeserializeCalls;
    // A missing native style is recorded as an empty string rather than skipped, which keeps one
    // name per counted call. The name is copied into a std::string, so the list stays valid after
    // the style is destroyed.
    s_AfterDeserializeNames.push_back(m_NativePtr ? static_cast<GUIStyle*>(m_NativePtr)->m_Name.c_str() : "");
    if (s_Throw)
        CorlibRaise("InvalidOperationException", "style failed");
}
// Has the same native lifetime as TestStyle but registers no InternalOnAfterDeserialize, which
// gives tests a style without that callback.
void SilentStyle::ctor() { m_NativePtr = CreateTestNativeStyle(); }
void SilentStyle::Finalize() { DestroyTestNativeStyle(m_NativePtr); }

// Both callbacks append a fixed string that doesn't identify the instance, so with nested objects
// only the order and number of entries can be checked.
void CallbackNesting::OnBeforeSerialize() { gFieldCallbackLog.push_back("CallbackNesting.OnBeforeSerialize"); }
void CallbackNesting::OnAfterDeserialize() { gFieldCallbackLog.push_back("CallbackNesting.OnAfterDeserialize"); }

namespace
{
constexpr uint32_t kBinarySerializable = kKavexClassPublic | kKavexClassSerializable;

// Holds the registration common to both style classes. T must have m_NativePtr, ctor and Finalize
// under exactly these names.
template <class T>
void DescribeStyle(KavexClassBuilder<T>& kx)
{
    kx.Flags(kBinarySerializable | kKavexClassSealed);
    kx.Field("m_NativePtr", &T::m_NativePtr, kKavexFieldPrivate);
    // The template keyword is required because kx depends on T; without it the < would be parsed
    // as a comparison.
    kx.template Method<&T::ctor>(".ctor");
    kx.template Method<&T::Finalize>("Finalize", kKavexMethodVirtual);
}
} // namespace

using KavexTests::kImage;

KX_CLASS(kImage, kFieldTestsNamespace, "TestStyle", TestStyle, KavexObject)
    DescribeStyle(kx);
    // This extra method is the only difference between the registrations of TestStyle and
    // SilentStyle.
    kx.Method<&Self::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", kKavexMethodPublic);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "SilentStyle", SilentStyle, KavexObject)
    DescribeStyle(kx);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "GoldenRows", GoldenRows, KavexObject)
    kx.Flags(kBinarySerializable);
    // The registered name and the member pointer are separate arguments, so renaming a member
    // leaves the registered name as it was; change both together.
    kx.Field("m_Flag", &Self::m_Flag);
    kx.Field("m_Seven", &Self::m_Seven);
    kx.Field("m_ShortA", &Self::m_ShortA);
    kx.Field("m_ShortB", &Self::m_ShortB);
    kx.Field("m_Text", &Self::m_Text);
    kx.Field("m_Empty", &Self::m_Empty);
    kx.Field("m_Null", &Self::m_Null);
    kx.Field("m_Cut", &Self::m_Cut);
    kx.Field("m_NoInts", &Self::m_NoInts);
    kx.Field("m_FiveBytes", &Self::m_FiveBytes);
    kx.Field("m_Color32", &Self::m_Color32);
    kx.Field("m_Matrix", &Self::m_Matrix);
    kx.Field("m_StoredTwo", &Self::m_StoredTwo);
    kx.Field("m_Single", &Self::m_Single);
    kx.Field("m_Vector3", &Self::m_Vector3);
    kx.Field("m_Vector3Int", &Self::m_Vector3Int);
    kx.Field("m_Vector2", &Self::m_Vector2);
    kx.Field("m_Vector2Int", &Self::m_Vector2Int);
    kx.Field("m_Quaternion", &Self::m_Quaternion);
    kx.Field("m_Color", &Self::m_Color);
    kx.Field("m_Bounds", &Self::m_Bounds);
    kx.Field("m_BoundsInt", &Self::m_BoundsInt);
    kx.Field("m_Byte", &Self::m_Byte);
    kx.Field("m_Int64", &Self::m_Int64);
    kx.Field("m_Char", &Self::m_Char);
    kx.Field("m_Vector4", &Self::m_Vector4);
    kx.Field("m_Rect", &Self::m_Rect);
    kx.Field("m_RectInt", &Self::m_RectInt);
    kx.Field("m_LayerMask", &Self::m_LayerMask);
    kx.Field("m_PropertyName", &Self::m_PropertyName);
    kx.Field("m_Harmonics", &Self::m_Harmonics);
    kx.Field("m_RectOffset", &Self::m_RectOffset);
    kx.Field("m_SByte", &Self::m_SByte);
    kx.Field("m_UInt16", &Self::m_UInt16);
    kx.Field("m_UInt32", &Self::m_UInt32);
    kx.Field("m_UInt64", &Self::m_UInt64);
    kx.Field("m_Double", &Self::m_Double);
    kx.Field("m_Strings", &Self::m_Strings);
    kx.Field("m_Names", &Self::m_Names);
    kx.Field("m_Buffers", &Self::m_Buffers);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "ClassBacked", ClassBacked, KavexObject)
    kx.Flags(kBinarySerializable);
    kx.Field("m_Curve", &Self::m_Curve);
    kx.Field("m_Gradient", &Self::m_Gradient);
    kx.Field("m_Curves", &Self::m_Curves);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Styled", Styled, KavexObject)
    kx.Flags(kBinarySerializable);
    kx.Field("m_Style", &Self::m_Style);
    kx.Field("m_Styles", &Self::m_Styles);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "SilentlyStyled", SilentlyStyled, KavexObject)
    kx.Flags(kBinarySerializable);
    kx.Field("m_Style", &Self::m_Style);
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "Linked", Linked, KavexObject)
    kx.Flags(kBinarySerializable);
    kx.Field("m_Nested", &Self::m_Nested);
    kx.Field("m_Triples", &Self::m_Triples);
    kx.Field("m_GameObject", &Self::m_GameObject);
    kx.Field("m_Objects", &Self::m_Objects);
    kx.Field("m_First", &Self::m_First);
    // The attribute call names no field, so its position ties it to the Field call just before it.
    // Keep each pair together when reordering or inserting fields. The four fields above m_First
    // carry no attribute.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Second", &Self::m_Second);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Nothing", &Self::m_Nothing);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Shared", &Self::m_Shared);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "CallbackNesting", CallbackNesting, KavexObject)
    kx.Flags(kBinarySerializable);
    kx.Field("m_Value", &Self::m_Value);
    kx.Field("m_Inner", &Self::m_Inner);
    kx.Method<&Self::OnBeforeSerialize>("OnBeforeSerialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnAfterDeserialize>("OnAfterDeserialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Implements<QuarnEngine::ISerializationCallbackReceiver>();
KX_END()

KX_CLASS(kImage, kFieldTestsNamespace, "EveryFamily", EveryFamily, QuarnEngine::KavexBehaviour)
    kx.Field("m_Int", &Self::m_Int);
    // Unlike the other classes here, this one derives from KavexBehaviour and makes no Flags call.
    kx.Field("m_Flag", &Self::m_Flag);
    kx.Field("m_Name", &Self::m_Name);
    kx.Field("m_Matrix", &Self::m_Matrix);
    kx.Field("m_Shorts", &Self::m_Shorts);
    kx.Field("m_IntList", &Self::m_IntList);
    kx.Field("m_Strings", &Self::m_Strings);
    kx.Field("m_Buffers", &Self::m_Buffers);
    kx.Field("m_Triple", &Self::m_Triple);
    kx.Field("m_Nested", &Self::m_Nested);
    kx.Field("m_NestedArray", &Self::m_NestedArray);
    kx.Field("m_Items", &Self::m_Items);
    kx.Field("m_Curve", &Self::m_Curve);
    kx.Field("m_Gradient", &Self::m_Gradient);
    kx.Field("m_Offset", &Self::m_Offset);
    kx.Field("m_Gradients", &Self::m_Gradients);
    kx.Field("m_GameObject", &Self::m_GameObject);
    kx.Field("m_Objects", &Self::m_Objects);
    kx.Field("m_Reference", &Self::m_Reference);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_References", &Self::m_References);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_WithCallbacks", &Self::m_WithCallbacks);
KX_END()

namespace
{
// The wrappers' constructors and finalizers make and free their native
// values: their internal calls are registered before any test starts the
// domain, as the engine's registration list does.
void RegisterWrapperInternalCalls(void*)
{
    // Each prefix ends in "::" so that it matches one whole class name: "QuarnEngine.Gradient::"
    // does not match a name that begins "QuarnEngine.GradientKey::".
    static const char* const kWrapperClasses[] = {"QuarnEngine.AnimationCurve::", "QuarnEngine.Gradient::",
                                                  "QuarnEngine.RectOffset::"};
    RegisterInternalCallRowsWithPrefixes(kWrapperClasses);
}

// Deliberately empty cleanup half of the pair: the registered calls are left in place.
void KeepWrapperInternalCalls(void*) {}
} // namespace

// Nothing else here refers to the two functions above, so without this object the wrapper calls
// would not be registered from this code.
static StaticInitCleanupEntry gWrapperInternalCallsStaticInit(&RegisterWrapperInternalCalls, &KeepWrapperInternalCalls, 10);
} // namespace FieldSerializationTests
