// QuarnEngine.BootConfigData: how the engine hands its boot configuration
// to managed code. The wrapper never frees the configuration it names.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct BootConfigData : KavexObject
{
    void* m_NativePtr;
};
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
struct BootConfigDataMembers : BootConfigData
{
    void ctor(void* nativeHandle)
    {
        if (!nativeHandle)
            CorlibRaise("ArgumentException", "A boot configuration needs a native pointer: 0 names none.");
        m_NativePtr = nativeHandle;
    }
    static BootConfigData* WrapBootConfigData(void* nativeHandle)
    {
        auto* wrapper = static_cast<BootConfigDataMembers*>(KavexObjectNew(gKavexClassSlot<BootConfigData>));
        if (!wrapper)
            CorlibRaise("InvalidOperationException", "Out of memory wrapping the boot configuration");
        wrapper->ctor(nativeHandle);
        return wrapper;
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "BootConfigData", BootConfigData, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.Method<&BootConfigDataMembers::ctor>(".ctor");
    kx.StaticMethod<&BootConfigDataMembers::WrapBootConfigData>("WrapBootConfigData");
KX_END()
