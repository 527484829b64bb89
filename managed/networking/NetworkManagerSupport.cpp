#include "managed/networking/NetworkManagerSupport.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/PeerConnection.h"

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
    Scene first{0};
    sceneAt(0, first);
    return name(first.m_Handle);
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
    return NetworkObjectAlive(component) ? site(component) : nullptr;
}
