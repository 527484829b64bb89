// "QuarnProbe.dll": the host-loss probe of the player's end-to-end
// replication test. At its first Update it reads "host-loss-probe.txt" of the
// persistent data folder (host address, port, template asset hash), registers
// its "template" object for that hash, hands a new client to its "migration"
// manager and connects. Once the spawn phase has closed and the host's peer
// list has arrived it prints the list's size, waits for the host to go,
// calls the manager's HandleHostLoss so the host-lost panel shows, prints
// whether the player object was parked, and asks to quit twelve frames later. Every wait gives up after 20 s.
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/QuarnWebRequestWWWModule/WWWModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
struct Probe;

namespace
{
constexpr char kHostLossProbeImage[] = "QuarnProbe.dll";
constexpr std::chrono::seconds kHostLossProbeWait{20};
constexpr int32_t kHostLossProbeQuitFrames = 12;
// The spawned player the host's peer list names for this peer.
constexpr uint32_t kParkedObjectId = 7;

namespace Net = QuarnEngine::Networking;

struct HostLossProbe : QuarnEngine::KavexBehaviour
{
    QuarnEngine::GameObject* spawnTemplate;
    Net::NetworkMigrationManager* migration;
    Net::NetworkClientCore* m_Client;
    int32_t m_Updates;
    int32_t m_QuitAt;

    void Line(const std::string& text)
    {
        static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, CorlibStringFromUTF8(text));
    }

    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    template <typename Condition>
    bool PollUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + kHostLossProbeWait;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
        {
            Net::NetworkClientCore::PollAllClients();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

    void Begin()
    {
        static const KavexInternalCallSite<KavexString*()> dataPath(&gKavexClassSlot<QuarnEngine::Application>, "get_persistentDataPath", 0);
        QuarnEngine::WWW* file = QuarnEngine::WWW::New(CorlibStringFromUTF8("file://" + CorlibStringToUTF8(dataPath()) + "/host-loss-probe.txt"));
        std::istringstream text(CorlibStringToUTF8(file->get_text()));
        file->Dispose();
        std::string address, hash;
        int32_t port = 0;
        text >> address >> port >> hash;

        Net::ClientObjectScene::RegisterTemplate(spawnTemplate, Net::AssetHash::Parse(hash));
        KavexGCWriteBarrier(&m_Client, Net::NetworkClientCore::New());
        migration->Initialize(m_Client, nullptr);
        m_Client->ConnectTo(CorlibStringFromUTF8(address), port);

        const bool settled = PollUntil([this] { return Net::ClientObjectScene::s_IsSpawnFinished && migration->m_Peers; });
        Line(std::string("client ") + (m_Client->get_connected() ? "connected" : "not connected"));
        if (!settled)
            return Line("peers none");
        Line("peers " + std::to_string(migration->m_Peers->Length()) + " as connection " + std::to_string(migration->m_FormerConnectionId));

        if (!PollUntil([this] { return !m_Client->get_connected(); }))
            return Line("host still there, state " + std::to_string(m_Client->m_State));
        Line(std::string("host lost, migration ") + (migration->HandleHostLoss(m_Client->m_Connection) ? "goes on" : "stops"));
        const bool parked = migration->FindParkedPlayer(migration->m_FormerConnectionId, Net::NetworkObjectId{kParkedObjectId}, 0);
        Line(std::string("parked object ") + std::to_string(kParkedObjectId) + (parked ? " yes" : " no"));
    }

    void Update()
    {
        if (m_Updates++ == 0)
        {
            Begin();
            m_QuitAt = m_Updates + kHostLossProbeQuitFrames;
        }
        if (m_Updates != m_QuitAt)
            return;
        // A game that gives up after its host is lost closes its client,
        // which disposes the connection's channels.
        if (m_Client)
            m_Client->CloseConnection();
        Quit();
    }
};
} // namespace
} // namespace QuarnProbe

KX_CLASS(QuarnProbe::kHostLossProbeImage, "QuarnProbe", "HostLossProbe", QuarnProbe::HostLossProbe, QuarnEngine::KavexBehaviour)
    kx.Field("template", &Self::spawnTemplate);
    KX_FIELD(migration)
    KX_FIELD(m_Client)
    KX_FIELD(m_Updates)
    KX_FIELD(m_QuitAt)
    KX_METHOD(Update)
KX_END()
