// System.Action, and System.Action`1 and System.Action`2 with the closings
// the engine's callbacks use (Int32; Int32 and Int32).
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
using System::Collections::Generic::GenericParameter;

struct Action1Definition : System::MulticastDelegate
{
    void Invoke(GenericParameter* argument)
    {
        void* values[] = {argument};
        CorlibDelegateInvoke(this, values);
    }
};
struct Action2Definition : System::MulticastDelegate
{
    void Invoke(GenericParameter* first, GenericParameter* second)
    {
        void* values[] = {first, second};
        CorlibDelegateInvoke(this, values);
    }
};
} // namespace

KX_CLASS(kCorlibImage, "System", "Action", System::Action, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
KX_CLASS(kCorlibImage, "System", "Action`1", Action1Definition, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.GenericDefinition();
KX_END()
KX_CLASS(kCorlibImage, "System", "Action`1", System::ActionInt32, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.InflatedFrom<Action1Definition>();
KX_END()
KX_CLASS(kCorlibImage, "System", "Action`2", Action2Definition, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.GenericDefinition();
KX_END()
KX_CLASS(kCorlibImage, "System", "Action`2", System::ActionInt32Int32, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
    kx.InflatedFrom<Action2Definition>();
KX_END()
