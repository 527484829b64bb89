// The core module's attribute classes that engine code recognises on script
// classes, fields and methods.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
struct HideInInspector : System::Attribute {};

struct RequireComponent : System::Attribute
{
    KavexTypeObject* m_Type0;
    KavexTypeObject* m_Type1;
    KavexTypeObject* m_Type2;
};

struct DisallowMultipleComponent : System::Attribute {};

struct ExecuteInEditMode : System::Attribute {};

struct ExecuteAlways : System::Attribute {};

struct AddComponentMenu : System::Attribute
{
    KavexString* m_AddComponentMenu;
    int32_t m_Ordering;
};

struct DefaultExecutionOrder : System::Attribute
{
    int32_t m_Order;
};

struct RuntimeInitializeOnLoadMethodAttribute : System::Attribute
{
    int32_t m_LoadType;
};

struct PreferBinarySerialization : System::Attribute {};

struct ExtensionOfNativeClassAttribute : System::Attribute {};

struct HelpURLAttribute : System::Attribute
{
    KavexString* m_Url;
};

struct FormerlySerializedAsAttribute : System::Attribute
{
    KavexString* m_oldName;
};

struct PreserveAttribute : System::Attribute {};
} // namespace
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SerializeField", SerializeField, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SerializePrivateVariables", SerializePrivateVariables, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SerializeReference", SerializeReference, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "HideInInspector", HideInInspector, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RequireComponent", RequireComponent, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Type0", &Self::m_Type0, kKavexFieldPrivate);
    kx.Field("m_Type1", &Self::m_Type1, kKavexFieldPrivate);
    kx.Field("m_Type2", &Self::m_Type2, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "DisallowMultipleComponent", DisallowMultipleComponent, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ExecuteInEditMode", ExecuteInEditMode, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ExecuteAlways", ExecuteAlways, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "AddComponentMenu", AddComponentMenu, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_AddComponentMenu", &Self::m_AddComponentMenu, kKavexFieldPrivate);
    kx.Field("m_Ordering", &Self::m_Ordering, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "DefaultExecutionOrder", DefaultExecutionOrder, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Order", &Self::m_Order, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "RuntimeInitializeOnLoadMethodAttribute", RuntimeInitializeOnLoadMethodAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_LoadType", &Self::m_LoadType, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PreferBinarySerialization", PreferBinarySerialization, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ExtensionOfNativeClassAttribute", ExtensionOfNativeClassAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "HelpURLAttribute", HelpURLAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Url", &Self::m_Url, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Serialization", "FormerlySerializedAsAttribute", FormerlySerializedAsAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_oldName", &Self::m_oldName, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Scripting", "PreserveAttribute", PreserveAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
