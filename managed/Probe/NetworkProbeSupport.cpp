/*
 * Gives the networking probes free helper functions that mostly reach the engine through internal
 * call sites bound to a class slot, a method name and an argument count. A probe calls the frame
 * helper first in its update and goes on with its own step when that returns true. The helpers
 * keep no state between calls beyond their cached call sites; the quit countdown belongs to the
 * caller.
 */
#include "managed/Probe/NetworkProbeSupport.h"
#include <chrono>
#include <thread>
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Runtime/Network/Sockets.h"
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/QuarnWebRequestWWWModule/WWWModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"

namespace QuarnProbe
{
// A forward declaration is enough, because Probe only selects a class slot here and none of its
// members are used.
struct Probe;

void NetworkProbeLine(QuarnEngine::KavexBehaviour* behaviour, const std::string& text)
{
    // The count 1 covers the text alone; the behaviour is passed first as the instance.
    static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
    site(behaviour, CorlibStringFromUTF8(text));
}

void NetworkProbeQuit()
{
    static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
    site();
}

int32_t NetworkProbeHostPort(int32_t hostId)
{
    PYLNManager* manager = PYLNManager::GetInstance();
    // A null manager, a negative id or an inactive host all end as a null host, which the next
    // line turns into -1.
    const IPYLNHost* host = manager && hostId >= 0 ? manager->GetLibraryManager().GetHostTable().GetActiveHost(hostId) : nullptr;
    return host && host->GetSocketHandle() >= 0 ? int32_t(GetSocketPort(host->GetSocketHandle())) : -1;
}

std::istringstream NetworkProbeFile(const char* name)
{
    static const KavexInternalCallSite<KavexString*()> dataPath(&gKavexClassSlot<QuarnEngine::Application>, "get_persistentDataPath", 0);
    QuarnEngine::WWW* file = QuarnEngine::WWW::New(CorlibStringFromUTF8("file://" + CorlibStringToUTF8(dataPath()) + "/" + name));
    std::istringstream text(CorlibStringToUTF8(file->get_text()));
    // The stream already holds its own copy of the text, so the file can be released before
    // returning.
    file->Dispose();
    return text;
}

bool NetworkProbeFrame(bool inert, int32_t& quitIn)
{
    if (inert)
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This runs before the countdown check, so networking is still updated on the frames that lead
    // to the quit.
    QuarnEngine::Networking::NetworkIdentity::StaticUpdate();
    if (quitIn == 0)
        return true;
    // With quitIn at 2, this frame leaves 1 and the next leaves 0 and asks to quit, both returning
    // false. Any later frame finds 0 and returns true again.
    if (--quitIn == 0)
        NetworkProbeQuit();
    return false;
}

QuarnEngine::TransformApi* NetworkProbeTransform(KavexObject* componentOrObject, bool isGameObject)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::Component*)> ofComponent(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                                  "get_transform", 0);
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::GameObject*)> ofObject(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                                                "get_transform", 0);
    // The casts are unchecked, so isGameObject must match the object's real type.
    QuarnEngine::Transform* transform = isGameObject ? ofObject(static_cast<QuarnEngine::GameObject*>(componentOrObject))
                                                     : ofComponent(static_cast<QuarnEngine::Component*>(componentOrObject));
    return static_cast<QuarnEngine::TransformApi*>(transform);
}

std::string NetworkProbeText(QuarnEngine::Vector3 position)
{
    std::ostringstream text;
    // Default stream formatting keeps six significant digits: (1, 2.5, 0.1234567) becomes "1 2.5
    // 0.123457".
    text << position.x << " " << position.y << " " << position.z;
    return text.str();
}

QuarnEngine::Networking::MessageHandler* NetworkProbeHandler(KavexClass* klass, KavexObject* target, const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(klass, name, 1);
    return static_cast<QuarnEngine::Networking::MessageHandler*>(
        CorlibDelegateCreate(gKavexClassSlot<QuarnEngine::Networking::MessageHandler>, target, method));
}

QuarnEngine::Networking::HostTopology* PatientNetworkProbeTopology(int32_t maxConnections)
{
    namespace Net = QuarnEngine::Networking;
    Net::ConnectionConfig* config = Net::ConnectionConfig::New();
    config->AddChannel(Net::QosType(5));
    config->AddChannel(Net::QosType(0));
    // In milliseconds, and set before the topology is built from this config.
    config->m_DisconnectTimeout = 10000;
    return Net::HostTopology::New(config, maxConnections);
}
} // namespace QuarnProbe
