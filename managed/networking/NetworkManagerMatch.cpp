// QuarnEngine.Networking.NetworkManager: the match-making service component
// the manager keeps on its own game object, and the default bodies of the
// six match callbacks.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;

namespace
{
// The match service is a component that is added on first use, pointed at an address built from
// host, port and scheme, and driven through methods looked up by name. Its replies come back
// through delegates bound to the manager's virtual hooks, whose default bodies log the outcome
// and, on success, launch a host or a client. StopMatchService leaves the match first and only
// then drops the component and the match state.
constexpr const char kPlainPrefix[] = "http://";
constexpr const char kSecurePrefix[] = "https://";
constexpr int32_t kSecurePort = 443;

void MatchDebug(const std::string& text)
{
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkManager: " + text);
}

std::string Outcome(bool success, KavexString* extendedInfo)
{
    // The text reads "succeeded (info)" or "failed (info)", with the service's extended info in
    // the brackets.
    return std::string(success ? "succeeded" : "failed") + " (" + ManagerText(extendedInfo) + ")";
}

// Every occurrence of the prefix taken out, when the text starts with it.
std::string WithoutLeading(std::string text, const std::string& prefix)
{
    if (text.compare(0, prefix.size(), prefix) != 0)
        return text;
    // The search resumes where the last piece was cut. With prefix "ab", "abxaby" becomes "xaby"
    // and then "xy", while "xaby" on its own is returned unchanged by the test above. The prefix
    // must not be empty, or the loop would never end.
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
        text.erase(at, prefix.size());
    return text;
}

MatchmakerClient* AddServiceComponent(QuarnEngine::GameObject* owner)
{
    static const KavexInternalCallSite<QuarnEngine::Component*(QuarnEngine::GameObject*, KavexTypeObject*)> addComponent(
        &gKavexClassSlot<QuarnEngine::GameObject>, "Internal_AddComponentWithType", 1);
    return static_cast<MatchmakerClient*>(
        addComponent(owner, reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<MatchmakerClient>))));
}

// The arguments follow the runtime's calling form: value types go in as addresses, object
// references as themselves. An exception thrown by the service is caught in a local and raised
// again, so callers see it as if they had called the method directly.
void InvokeService(MatchmakerClient* service, const char* name, int32_t parameterCount, void** arguments)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<MatchmakerClient>, name, parameterCount);
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(method, service, arguments, &exception);
    if (exception)
        KavexRaiseException(exception);
}
} // namespace

void NetworkManager::StartMatchService()
{
    MatchDebug("the match service starts");
    // The port alone decides the scheme here: 443 gives the secure prefix, any other port the
    // plain one.
    SetMatchServiceHost(m_MatchServiceHost, m_MatchServicePort, m_MatchServicePort == kSecurePort);
}

void NetworkManager::SetMatchServiceHost(KavexString* host, int32_t port, bool secure)
{
    // An existing component is reused, so a change of host only moves its address. If none can be
    // added, the host and port below are still stored, and only the final call to the service is
    // skipped.
    if (!matchService)
    {
        if (QuarnEngine::GameObject* owner = ManagerGameObject(this))
            KavexGCWriteBarrier(&matchService, AddServiceComponent(owner));
        else if (LogFilter::get_IsErrorEnabled())
            NetworkLogError("NetworkManager: the match service needs the manager on a game object");
    }
    std::string name = ManagerText(host);
    if (name == kLoopbackAddress)
        name = kDefaultHostAddress;
    // Either scheme is cut off so that the stored host is a bare name. The scheme in the address
    // then depends on the secure argument alone, and a prefix in the configured text cannot be
    // doubled.
    name = WithoutLeading(WithoutLeading(name, kPlainPrefix), kSecurePrefix);
    KavexGCWriteBarrier(&m_MatchServiceHost, CorlibStringFromUTF8(name));
    m_MatchServicePort = port;

    const std::string address = std::string(secure ? kSecurePrefix : kPlainPrefix) + name + ":" + std::to_string(port);
    MatchDebug("the match service is at " + address);
    if (!matchService)
        return;
    void* arguments[] = {CorlibStringFromUTF8(address)};
    InvokeService(matchService, "set_baseUri", 1, arguments);
}

void NetworkManager::DropMatchConnection()
{
    // There is something to leave only when the service exists and the match has both a valid
    // network id and a non-zero node id.
    if (!matchService || !currentMatch || currentMatch->networkId == kInvalidNetworkId || currentMatch->nodeId == 0)
        return;
    // The copies give the argument array addresses that stay valid for the whole call.
    uint64_t networkId = currentMatch->networkId;
    uint16_t nodeId = currentMatch->nodeId;
    int32_t domain = currentMatch->domain;
    void* arguments[] = {&networkId, &nodeId, &domain, HookCallback(gKavexClassSlot<MatchBasicCallback>, "OnMatchConnectionDropped", 2)};
    InvokeService(matchService, "DropMatchConnection", 4, arguments);
}

void NetworkManager::StopMatchService()
{
    // This must come first, since it needs both the service and currentMatch, which are cleared
    // below.
    DropMatchConnection();
    if (MatchmakerClient* service = matchService)
    {
        // The field is emptied before the component is destroyed, so nothing can reach the dying
        // service through the manager. The live check skips a component that has already gone, for
        // example with its game object.
        KavexGCWriteBarrier(&matchService, static_cast<MatchmakerClient*>(nullptr));
        if (NetworkObjectAlive(service))
            ManagerDestroy(service);
    }
    KavexGCWriteBarrier(&currentMatch, static_cast<MatchConnectionInfo*>(nullptr));
    KavexGCWriteBarrier(&matchList, static_cast<MatchSummaryList*>(nullptr));
}

System::Delegate* NetworkManager::HookCallback(KavexClass* delegateClass, const char* hookName, int32_t parameterCount)
{
    // The method is found by its declaration on NetworkManager and then resolved against this
    // object, so a derived manager's override is the one that gets called. The name and parameter
    // count must match a declared hook.
    KavexMethod* declared = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<NetworkManager>, hookName, parameterCount);
    return CorlibDelegateCreate(delegateClass, this, KavexObjectGetVirtualMethod(this, declared));
}

// ---- the callbacks' defaults

void NetworkManager::OwnOnMatchCreated(bool success, KavexString* extendedInfo, MatchConnectionInfo* match)
{
    // A reply may carry no match, so the network id is added to the log line only when there is
    // one.
    MatchDebug("match create " + Outcome(success, extendedInfo) + (match ? ", network " + std::to_string(match->networkId) : ""));
    if (success)
        LaunchHost(match);
}

void NetworkManager::OwnOnMatchListReceived(bool success, KavexString* extendedInfo, MatchSummaryList* matches)
{
    MatchDebug("match list " + Outcome(success, extendedInfo) + ", " + std::to_string(matches ? matches->get_Count() : 0) + " matches");
    // The list is stored whatever the outcome, so a failed reply replaces the earlier list with
    // whatever it brought.
    KavexGCWriteBarrier(&matchList, matches);
}

void NetworkManager::OwnOnJoinedMatch(bool success, KavexString* extendedInfo, MatchConnectionInfo* match)
{
    MatchDebug("match join " + Outcome(success, extendedInfo));
    if (success)
        LaunchClientInternal(match, nullptr, 0);
}

void NetworkManager::OwnOnMatchDestroyed(bool success, KavexString* extendedInfo)
{
    MatchDebug("match destroy " + Outcome(success, extendedInfo));
}

void NetworkManager::OwnOnMatchConnectionDropped(bool success, KavexString* extendedInfo)
{
    MatchDebug("match connection drop " + Outcome(success, extendedInfo));
}

void NetworkManager::OwnOnMatchAttributesSet(bool success, KavexString* extendedInfo)
{
    MatchDebug("match attributes " + Outcome(success, extendedInfo));
}
