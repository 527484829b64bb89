// The binding generator's attributes. Each stores what its constructor is
// given; a constructor that takes a native name refuses a null one
// (ArgumentNullException) and an empty one (ArgumentException).
#include "managed/SharedInternals/SharedInternalsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Bindings;

namespace
{
// The null test must come first because the next one reads the string's length. Both come before
// the store, so a refused name does not reach the field.
void StoreName(KavexString** field, KavexString* name, const char* parameterName)
{
    if (!name)
        CorlibRaise("ArgumentNullException", parameterName);
    if (name->m_Length == 0)
        CorlibRaise("ArgumentException", "A native name cannot be empty.");
    KavexGCWriteBarrier(field, name);
}

// Like the other Members types here, it adds a constructor but no fields, so the attribute's
// layout stays as registered.
struct NativeHeaderMembers : NativeHeaderAttribute
{
    void ctor(KavexString* header) { StoreName(&m_Header, header, "header"); }
};

struct NativeNameMembers : NativeNameAttribute
{
    void ctor(KavexString* name) { StoreName(&m_Name, name, "name"); }
};

// One set of constructors for both the method and the property attribute. The base depends on the
// template parameter, so its fields must be reached through this->.
template <class Attribute>
struct NativeMethodMembers : Attribute
{
    // Leaves the name and options as allocation left them; no name is demanded in this form.
    void ctor() {}
    void ctorName(KavexString* name) { StoreName(&this->m_Name, name, "name"); }
    void ctorNameOptions(KavexString* name, NativeMethodOptions options)
    {
        // The name is checked first, so a refused name leaves the options untouched as well.
        StoreName(&this->m_Name, name, "name");
        this->m_Options = options;
    }
};

// Registers the flags and the three constructors for either attribute. Fields are left to the
// caller, since only the base attribute declares them.
template <class Attribute>
void DescribeNativeMethod(KavexClassBuilder<Attribute>& kx)
{
    kx.Flags(kKavexClassPublic);
    kx.template Method<&NativeMethodMembers<Attribute>::ctor>(".ctor");
    kx.template Method<&NativeMethodMembers<Attribute>::ctorName>(".ctor");
    kx.template Method<&NativeMethodMembers<Attribute>::ctorNameOptions>(".ctor");
}

struct NativeTypeMembers : NativeTypeAttribute
{
    // Unlike the names, the type is not checked: a null one is stored as it is.
    void ctor(KavexTypeObject* type) { KavexGCWriteBarrier(&m_Type, type); }
};
} // namespace

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine.Bindings", "NativeMethodOptions", NativeMethodOptions, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine.Bindings", "NativeHeaderAttribute", NativeHeaderAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Header", &Self::m_Header, kKavexFieldPrivate);
    kx.Method<&NativeHeaderMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine.Bindings", "NativeNameAttribute", NativeNameAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Name", &Self::m_Name, kKavexFieldPrivate);
    kx.Method<&NativeNameMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine.Bindings", "NativeMethodAttribute", NativeMethodAttribute, System::Attribute)
    kx.Field("m_Name", &Self::m_Name, kKavexFieldPrivate);
    kx.Field("m_Options", &Self::m_Options, kKavexFieldPrivate);
    // The two fields above are registered only here; NativePropertyAttribute names this class as
    // its parent and does not repeat them.
    DescribeNativeMethod(kx);
KX_END()

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine.Bindings", "NativePropertyAttribute", NativePropertyAttribute,
         NativeMethodAttribute)
    DescribeNativeMethod(kx);
KX_END()

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine.Bindings", "NativeTypeAttribute", NativeTypeAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Type", &Self::m_Type, kKavexFieldPrivate);
    kx.Method<&NativeTypeMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine.Bindings", "NotNullAttribute", NotNullAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
// Only the flags are registered, as this attribute carries no data: its presence is the whole
// message.
KX_END()
