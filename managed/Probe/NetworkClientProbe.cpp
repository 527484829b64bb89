// "QuarnProbe.dll": the high-level client probe of the player's end-to-end
// networking test. At its first Update it reads "network-probe.txt" of the
// persistent data folder (host address, port, discovery port, template asset
// hash), registers its "template" object for that hash, connects a client of
// the networking package and starts its "discovery" component listening.
// It then pumps both until the spawned template has started on the client
// and a broadcast has been heard (at most 20 s), prints what it heard, and
// asks to quit twelve frames later. The spawned object's SpawnedProbe prints
// its id and position when it starts on the client.
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include "managed/Probe/NetworkProbeSupport.h"
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/QuarnWebRequestWWWModule/WWWModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkDiscovery.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
// Runs the whole exchange inside one blocking call from the first Update, so the networking
// objects are pumped by hand while the engine's frame is held up. SpawnedProbe and
// NetworkClientProbe share no pointer to each other: the first raises a file-wide counter, and the
// second polls it together with the scene's and the discovery's state. Later Updates just count
// frames up to the closing of the connection and the quit. Printing and quitting go through call
// sites looked up by class slot, method name and parameter count.
struct Probe;

namespace
{
constexpr char kNetworkProbeImage[] = "QuarnProbe.dll";
constexpr std::chrono::seconds kNetworkProbeWait{20};
constexpr int32_t kNetworkProbeQuitFrames = 12;

namespace Net = QuarnEngine::Networking;

// Raised by SpawnedProbe and read by NetworkClientProbe. Nothing resets it, so it counts starts
// over the life of the process.
int32_t gStartsOnClient = 0;

void ProbeLine(QuarnEngine::KavexBehaviour* behaviour, const std::string& text)
{
    static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
    site(behaviour, CorlibStringFromUTF8(text));
}

// Default stream formatting keeps six significant digits and drops trailing zeros: 2.5f gives
// "2.5" and 3.0f gives "3".
std::string Number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Rides on the template: prints once it starts on the client.
struct SpawnedProbe : Net::NetworkedBehaviour
{
    void OnClientSideStart()
    {
        static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::Component*)> transform(&gKavexClassSlot<QuarnEngine::Component>,
                                                                                                    "get_transform", 0);
        ++gStartsOnClient;
        const QuarnEngine::Vector3 position = static_cast<QuarnEngine::TransformApi*>(transform(this))->get_position();
        Net::NetworkIdentity* identity = this->identity();
        // An object without an identity is reported with id 0.
        ProbeLine(this, "start on client " + std::to_string(identity ? identity->m_ObjectId.Value() : 0) + " at " + Number(position.x) + " " +
                            Number(position.y) + " " + Number(position.z));
    }
};

struct NetworkClientProbe : QuarnEngine::KavexBehaviour
{
    // Registered under the name "template", which is a C++ keyword and so cannot name the member
    // itself.
    QuarnEngine::GameObject* spawnTemplate;
    Net::NetworkDiscovery* discovery;
    Net::NetworkClientCore* m_Client;
    int32_t m_Updates;
    // Value of m_Updates at which to quit, set by the first Update.
    int32_t m_QuitAt;

    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    // All three conditions must hold together. The map is tested for null before its count is
    // read.
    bool Settled() const
    {
        return gStartsOnClient > 0 && Net::ClientObjectScene::s_IsSpawnFinished && discovery->m_HeardBroadcasts &&
               discovery->m_HeardBroadcasts->get_Count() > 0;
    }

    void Begin()
    {
        static const KavexInternalCallSite<KavexString*()> dataPath(&gKavexClassSlot<QuarnEngine::Application>, "get_persistentDataPath", 0);
        QuarnEngine::WWW* file = QuarnEngine::WWW::New(CorlibStringFromUTF8("file://" + CorlibStringToUTF8(dataPath()) + "/network-probe.txt"));
        std::istringstream text(CorlibStringToUTF8(file->get_text()));
        // The text has already been copied into the stream, so the request can be released here.
        file->Dispose();
        std::string address, hash;
        int32_t port = 0, discoveryPort = 0;
        // Fields are separated by any whitespace. If the text ends early, the remaining numbers
        // stay 0 and the hash stays empty.
        text >> address >> port >> discoveryPort >> hash;

        // The template has to be registered before the loop below pumps the client, since a spawn
        // handled there finds its template by this hash.
        Net::ClientObjectScene::RegisterTemplate(spawnTemplate, Net::AssetHash::Parse(hash));
        // The new client is a managed object, so the reference is stored through the collector's
        // write barrier.
        KavexGCWriteBarrier(&m_Client, Net::NetworkClientCore::New());
        m_Client->ConnectTo(CorlibStringFromUTF8(address), port);
        discovery->m_DiscoveryPort = discoveryPort;
        // StartAsClient is skipped when Initialize fails; the probe still goes on to the wait.
        const bool listening = discovery->Initialize() && discovery->StartAsClient();
        ProbeLine(this, std::string("connecting, discovery ") +
                            (listening ? "listening on " + std::to_string(NetworkProbeHostPort(discovery->get_hostId())) : std::string("failed")));

        const auto deadline = std::chrono::steady_clock::now() + kNetworkProbeWait;
        while (!Settled() && std::chrono::steady_clock::now() < deadline)
        {
            Net::NetworkClientCore::PollAllClients();
            // The engine cannot call the component's own Update until this one returns, so the
            // loop does.
            discovery->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ProbeLine(this, std::string("client ") + (m_Client->get_connected() ? "connected" : "not connected"));
        // With no map the loop below prints nothing, as it does for an empty one.
        Net::BroadcastResultMap* heard = discovery->m_HeardBroadcasts;
        for (int32_t i = 0; heard && i < heard->get_Count(); ++i)
        {
            const Net::BroadcastResult result = (*heard->m_Values)[uintptr_t(i)];
            ProbeLine(this, "heard " + CorlibStringToUTF8(result.serverAddress) + " " +
                                CorlibStringToUTF8(Net::NetworkDiscovery::BytesToString(result.broadcastData)));
        }
        ProbeLine(this, "starts on client " + std::to_string(gStartsOnClient));
    }

    void Update()
    {
        // The first call sees 0 and leaves m_Updates at 1, so m_QuitAt becomes 1 + 12 = 13 and the
        // thirteenth Update quits.
        if (m_Updates++ == 0)
        {
            Begin();
            m_QuitAt = m_Updates + kNetworkProbeQuitFrames;
        }
        if (m_Updates == m_QuitAt)
        {
            // The connection is closed before the quit is requested.
            m_Client->CloseConnection();
            Quit();
        }
    }
};
} // namespace
} // namespace QuarnProbe

KX_CLASS(QuarnProbe::kNetworkProbeImage, "QuarnProbe", "SpawnedProbe", QuarnProbe::SpawnedProbe, QuarnEngine::Networking::NetworkedBehaviour)
    kx.Method<&Self::OnClientSideStart>("OnClientSideStart", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(QuarnProbe::kNetworkProbeImage, "QuarnProbe", "NetworkClientProbe", QuarnProbe::NetworkClientProbe, QuarnEngine::KavexBehaviour)
    kx.Field("template", &Self::spawnTemplate);
    KX_FIELD(discovery)
    KX_FIELD(m_Client)
    KX_FIELD(m_Updates)
    KX_FIELD(m_QuitAt)
    KX_METHOD(Update)
KX_END()
