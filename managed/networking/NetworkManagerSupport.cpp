/*
 * Supplies the small helpers the network manager shares: it builds message delegates, compares and
 * converts texts, and makes engine calls on scenes and objects. Engine functions are reached
 * through static call sites, each set up on first use from a class slot, a method name and an
 * argument count, then reused. Nothing else is kept between calls. Texts, connections and
 * components may be null, and the helper concerned maps that to a plain value such as an empty
 * string, -1 or null.
 */
#include "managed/networking/NetworkManagerSupport.h"
#include <algorithm>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexClassBuilder.h"

// The method is found by name and by its single parameter, so a handler must be registered with
// the manager's class under exactly the name passed here.
QuarnEngine::Networking::MessageHandler* QuarnEngine::Networking::ManagerHandler(NetworkManager* manager, const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<NetworkManager>, name, 1);
    return static_cast<MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<MessageHandler>, manager, method));
}

void QuarnEngine::Networking::ManagerHandlerDebug(const char* side, const char* what, PeerConnection* connection)
{
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug(std::string("NetworkManager: ") + side + " " + what + " on connection " +
                        std::to_string(connection ? connection->m_ConnectionId : -1));
}

bool QuarnEngine::Networking::ManagerTextEmpty(const KavexString* text)
{
    return !text || text->m_Length == 0;
}

bool QuarnEngine::Networking::ManagerTextsEqual(const KavexString* a, const KavexString* b)
{
    // A null text counts as length 0. Two texts of length 0 therefore skip the loop, which never
    // touches a null pointer.
    const int32_t length = a ? a->m_Length : 0;
    if (length != (b ? b->m_Length : 0))
        return false;
    for (int32_t i = 0; i < length; ++i)
        if (a->m_Chars[i] != b->m_Chars[i])
            return false;
    return true;
}

std::string QuarnEngine::Networking::ManagerText(const KavexString* text)
{
    return text ? CorlibStringToUTF8(const_cast<KavexString*>(text)) : std::string();
}

KavexString* QuarnEngine::Networking::FirstLoadedSceneName()
{
    using QuarnEngine::SceneManagement::Scene;
    using QuarnEngine::SceneManagement::SceneManager;
    static const KavexInternalCallSite<int32_t()> count(&gKavexClassSlot<SceneManager>, "get_sceneCount", 0);
    static const KavexInternalCallSite<void(int32_t, Scene&)> sceneAt(&gKavexClassSlot<SceneManager>, "GetSceneAt_Injected", 2);
    static const KavexInternalCallSite<KavexString*(int32_t)> name(&gKavexClassSlot<Scene>, "GetNameInternal", 1);
    if (count() <= 0)
        return nullptr;
    // The injected getter writes its result through the reference, so the scene must exist before
    // the call. Only its handle is needed for the name.
    Scene first{0};
    sceneAt(0, first);
    return name(first.m_Handle);
}

bool QuarnEngine::Networking::ManagerApplicationPlaying()
{
    static const KavexInternalCallSite<bool()> site(&gKavexClassSlot<QuarnEngine::Application>, "get_isPlaying", 0);
    return site();
}

void QuarnEngine::Networking::ManagerDestroy(QuarnEngine::Object* object)
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*, float)> site(&gKavexClassSlot<QuarnEngine::Object>, "Destroy", 2);
    site(object, 0.0f);
}

QuarnEngine::GameObject* QuarnEngine::Networking::ManagerGameObject(QuarnEngine::Component* component)
{
    static const KavexInternalCallSite<QuarnEngine::GameObject*(QuarnEngine::Component*)> site(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                                "get_gameObject", 0);
    // The liveness test comes first, so the engine is not called for a component it no longer
    // holds.
    return NetworkObjectAlive(component) ? site(component) : nullptr;
}

KavexString* QuarnEngine::Networking::ByteTextDump::Dump(ByteArray* bytes, int32_t count)
{
    // The sign test must precede the cast, since -1 as an unsigned value would be huge. For the
    // bytes 1 and 255 and a count of 5, two are shown: "bytes: 1 255 (end)".
    const uintptr_t shown = bytes && count > 0 ? std::min(uintptr_t(count), bytes->Length()) : 0;
    std::string text = kPrefix;
    for (uintptr_t i = 0; i < shown; ++i)
        text += std::to_string((*bytes)[i]) + kSeparator;
    return CorlibStringFromUTF8(text + kSuffix);
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ByteTextDump", QuarnEngine::Networking::ByteTextDump, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    KX_STATIC(Dump)
KX_END()
