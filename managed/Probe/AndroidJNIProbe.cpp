// "QuarnProbe.dll": the Android bridge probe of the player's end-to-end tests.
// At Start it makes a Java string object through the bridge, prints its raw
// object handle and the answer of its length method, and asks to quit; with
// no Java virtual machine both are 0.
#include <cstdint>
#include <string>
#include "managed/AndroidJNIModule/AndroidJNIWrappers.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
// The probes' base class: its WriteLine prints "probe OBJECT: TEXT" for any component.
struct Probe;

namespace
{
constexpr char kAndroidJNIProbeImage[] = "QuarnProbe.dll";

struct AndroidJNIProbe : QuarnEngine::KavexBehaviour
{
    void WriteLine(const std::string& text)
    {
        static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, KavexStringNew(text.c_str()));
    }
    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    void Start()
    {
        using QuarnEngine::AndroidJNIArguments;
        auto* one = static_cast<AndroidJNIArguments*>(KavexArrayNew(gKavexClassSlot<KavexObject>, 1));
        KavexGCWriteBarrier(&(*one)[0], KavexStringNew("probe"));
        QuarnEngine::AndroidJNIObject* text = QuarnEngine::AndroidJNIObject::New(KavexStringNew("java.lang.String"), one);
        auto* none = static_cast<AndroidJNIArguments*>(KavexArrayNew(gKavexClassSlot<KavexObject>, 0));
        const int32_t length = text->CallMethod<int32_t>(KavexStringNew("length"), none);
        WriteLine(std::to_string(reinterpret_cast<uintptr_t>(text->RawObjectHandle())) + " " + std::to_string(length));
        text->Dispose();
        Quit();
    }
};
} // namespace

KX_CLASS(kAndroidJNIProbeImage, "QuarnProbe", "AndroidJNIProbe", AndroidJNIProbe, QuarnEngine::KavexBehaviour)
    KX_METHOD(Start)
KX_END()
} // namespace QuarnProbe
