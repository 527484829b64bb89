// "QuarnProbe.dll": the social platform probe of the player's end-to-end
// tests. At Start it signs in through GameCenterPlatform.Authenticate as a
// script does, and prints the result it is called back with:
// "authenticate RESULT TEXT" (TEXT "<null>" for none).
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/GameCenterModule/GameCenterModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
// Start wraps OnAuthenticated in a delegate and passes it to the platform's Authenticate through a
// runtime invoke, so the result arrives by callback and not as a return value. Both methods are
// found by name and parameter count, which ties those strings to the declarations. An exception
// from the invoke is caught as an object and printed as its own line.
struct Probe;

namespace
{
constexpr char kGameCenterProbeImage[] = "QuarnProbe.dll";
using namespace QuarnEngine::SocialPlatforms::GameCenter;

// The probe's callback type: (bool signed in, string error).
struct AuthenticateHandler : System::MulticastDelegate {};

// Returns the first match, or null when there is none or the class itself is null. Parameter types
// are not compared, so overloads with equal counts cannot be told apart.
KavexMethod* FindMethod(KavexClass* klass, const char* name, int32_t parameters)
{
    // Has to start as null; it keeps the place in the method list between calls.
    void* iterator = nullptr;
    while (KavexMethod* method = klass ? KavexClassGetMethods(klass, &iterator) : nullptr)
    {
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == parameters)
            return method;
    }
    return nullptr;
}

struct GameCenterProbe : QuarnEngine::KavexBehaviour
{
    void WriteLine(const std::string& text)
    {
        static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>,
                                                                                                 "WriteLine", 1);
        site(this, CorlibStringFromUTF8(text));
    }

    void Start()
    {
        KavexObject* platform = KavexObjectNew(gKavexClassSlot<GameCenterPlatform>);
        System::Delegate* callback = CorlibDelegateCreate(gKavexClassSlot<AuthenticateHandler>, this,
                                                          FindMethod(gKavexClassSlot<GameCenterProbe>, "OnAuthenticated", 2));
        // Two entries, matching the count of 2 in the lookup below; the first argument is passed
        // as null.
        void* arguments[] = {nullptr, callback};
        // Receives anything Authenticate raises, so Start can print the exception's class name.
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(FindMethod(gKavexClassSlot<GameCenterPlatform>, "Authenticate", 2), platform, arguments, &exception);
        if (exception)
            WriteLine("authenticate raised " + std::string(KavexClassGetName(KavexObjectGetClass(exception))));
    }

    void OnAuthenticated(bool signedIn, KavexString* error)
    {
        // A missing error stays distinct from an empty one: false with null prints "authenticate
        // false <null>", while an empty string leaves nothing after the last space.
        WriteLine(std::string("authenticate ") + (signedIn ? "true" : "false") + " " +
                  (error ? CorlibStringToUTF8(error) : std::string("<null>")));
    }
};
} // namespace

// Registered although it adds no members, because Start needs its class to create the delegate.
KX_CLASS(kGameCenterProbeImage, "QuarnProbe", "AuthenticateHandler", AuthenticateHandler, System::MulticastDelegate)
KX_END()

KX_CLASS(kGameCenterProbeImage, "QuarnProbe", "GameCenterProbe", GameCenterProbe, QuarnEngine::KavexBehaviour)
    KX_METHOD(Start)
    KX_METHOD(OnAuthenticated)
KX_END()
} // namespace QuarnProbe
