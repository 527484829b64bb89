// QuarnEngine.Networking.NetworkManagerHUD: the manager's control panel and
// its keys. The panel only calls the manager's public operations, reads the
// server core's active flag and the client scene's readiness.
#include "managed/networking/NetworkManagerHUD.h"
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkGUIControls.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::Rect;

namespace
{
// Draws the manager's control panel and answers its keys, turning presses into calls on the
// NetworkManager found in Awake. Update and OnGUI each take a fresh Situation from Read and choose
// from it what may be launched, stopped or drawn. The drawing helpers receive a top position and,
// except for the match block that ends the panel, return the next free one, so the layout depends
// on their call order. Match-making requests go by name and argument count through
// AskMatchService, and their answers come back through callbacks to the manager's hooks.
std::string Utf8(KavexString* text)
{
    return text ? CorlibStringToUTF8(text) : std::string();
}

Rect Row(float x, float y, float width = NetworkManagerHUD::kWidth, float height = NetworkManagerHUD::kRowHeight)
{
    return Rect(x, y, width, height);
}

bool KeyDown(int32_t key)
{
    return QuarnEngine::Input::GetKeyDown(key);
}
} // namespace

void NetworkManagerHUD::ctor()
{
    showPanel = true;
}

void NetworkManagerHUD::Awake()
{
    // The reference goes through the write barrier so that the garbage collector learns of it. If
    // no manager is found it stays null, and Update and OnGUI return at once.
    KavexGCWriteBarrier(&targetManager, QuarnEngine::GetComponent<NetworkManager>(this));
    if (!targetManager)
        NetworkLogWarning("NetworkManagerHUD: no NetworkManager on this game object; the panel stays empty");
}

// Takes a snapshot that does not follow later presses. It dereferences targetManager unchecked, so
// callers must test that first, as Update and OnGUI do.
NetworkManagerHUD::Situation NetworkManagerHUD::Read() const
{
    NetworkManager* manager = targetManager;
    NetworkClientCore* client = manager->client;
    PeerConnection* connection = client ? client->m_Connection : nullptr;
    Situation now{};
    now.connected = manager->HasConnectedClient();
    now.serverActive = ReplicationServer::get_Active();
    // This is not the opposite of connected. A client whose connection has id 0 but does not yet
    // report itself connected gives false for both, and the panel shows that state as connecting.
    now.noConnection = !connection || connection->m_ConnectionId == -1;
    now.matchService = manager->matchService != nullptr;
    now.web = PYLNModulePlatform() == kWebPlatform;
    return now;
}

void NetworkManagerHUD::Update()
{
    if (!showPanel || !targetManager)
        return;
    const Situation now = Read();
    // Not while a client connects either: a second launch would leave that
    // client running with nobody holding it.
    if (!now.connected && !now.serverActive && !now.matchService && now.noConnection)
    {
        if (!now.web)
        {
            if (KeyDown(kServerKey))
                targetManager->LaunchServer();
            if (KeyDown(kHostKey))
                targetManager->LaunchHost();
        }
        if (KeyDown(kClientKey))
            targetManager->LaunchClient();
    }
    // The server's state is asked again instead of taken from the snapshot, since a launch key
    // handled above may have changed it.
    if (ReplicationServer::get_Active() && KeyDown(kStopKey))
    {
        // A server with a connected local client is a host, and both halves have to be stopped;
        // otherwise only the server is running.
        if (targetManager->HasConnectedClient())
            targetManager->ShutdownHost();
        else
            targetManager->ShutdownServer();
    }
}

void NetworkManagerHUD::OnGUI()
{
    if (!showPanel || !targetManager)
        return;
    const Situation now = Read();
    const float x = kLeft + float(panelOffsetX);
    float y = kTop + float(panelOffsetY);
    // With a match service active but no server or client, the status block draws nothing and
    // returns y unchanged, so the match block moves up to the top of the panel.
    if (!now.connected && !now.serverActive && !now.matchService)
        y = DrawStartBlock(now, x, y);
    else
        y = DrawStatusBlock(now, x, y);

    if (now.connected && !ClientObjectScene::get_ready())
    {
        if (NetworkButton(Row(x, y), "Ready"))
        {
            ClientObjectScene::MarkReady(targetManager->client->m_Connection);
            // Player 0 is requested only when the client has no local player entries, so pressing
            // Ready does not ask for a second one.
            if (ClientObjectScene::localPlayers()->get_Count() == 0)
                ClientObjectScene::RequestAddPlayer(0);
        }
        y += kRowStep;
    }
    if (now.serverActive || now.connected)
    {
        if (NetworkButton(Row(x, y), "Stop (X)"))
            targetManager->ShutdownHost();
        y += kRowStep;
    }
    // Match-making is offered only while nothing runs or connects. With zero offsets on a non-web
    // platform and no match service, the start block ends at 40 + 3 * 24 = 112 and this block
    // begins at 122.
    if (now.noConnection && !now.serverActive && !now.connected)
        DrawMatchBlock(now, x, y + kMatchBlockGap);
}

float NetworkManagerHUD::DrawStartBlock(const Situation& now, float x, float y)
{
    NetworkManager* manager = targetManager;
    // A connection attempt is under way, so the launch buttons give way to a label and a Cancel
    // button. This takes two rows, for example 40 and 64, and returns 88.
    if (!now.noConnection)
    {
        NetworkLabel(Row(x, y), "Connecting to " + Utf8(manager->m_HostAddress) + " port " + std::to_string(manager->m_Port) + " ...");
        y += kRowStep;
        if (NetworkButton(Row(x, y), "Cancel"))
            manager->ShutdownClient();
        return y + kRowStep;
    }
    if (!now.web)
    {
        if (NetworkButton(Row(x, y), "Host (H)"))
            manager->LaunchHost();
        y += kRowStep;
    }
    if (NetworkButton(Row(x, y, kClientButtonWidth), "Client (C)"))
        manager->LaunchClient();
    // The field's text is stored back on each draw. The Client button on the same row is tested
    // first, so a press launches with the address stored by an earlier draw.
    KavexGCWriteBarrier(&manager->m_HostAddress,
                        NetworkTextField(Row(kFieldLeft + float(panelOffsetX), y, kAddressFieldWidth), manager->m_HostAddress));
    y += kRowStep;
    // The notice takes the place of the server button, so either way one row step is used.
    if (now.web)
        NetworkBox(Row(x, y, kWidth, kNoticeHeight), "This platform cannot serve games");
    else if (NetworkButton(Row(x, y), "Server only (S)"))
        manager->LaunchServer();
    return y + kRowStep;
}

// A host draws both lines, the server's first; a lone server or client draws one. The returned y
// has moved by 24 for each line drawn.
float NetworkManagerHUD::DrawStatusBlock(const Situation& now, float x, float y)
{
    NetworkManager* manager = targetManager;
    if (now.serverActive)
    {
        std::string text = "Serving on port " + std::to_string(manager->m_Port);
        if (manager->m_ServeWebSockets)
            text += ", web sockets too";
        NetworkLabel(Row(x, y, kStatusWidth), text);
        y += kRowStep;
    }
    if (now.connected)
    {
        NetworkLabel(Row(x, y, kStatusWidth), "Connected to " + Utf8(manager->m_HostAddress) + " port " + std::to_string(manager->m_Port));
        y += kRowStep;
    }
    return y;
}

void NetworkManagerHUD::DrawMatchBlock(const Situation& now, float x, float y)
{
    NetworkManager* manager = targetManager;
    if (now.web)
    {
        NetworkBox(Rect(kMatchNoticeLeft + float(panelOffsetX), y, kMatchNoticeWidth, kNoticeHeight), "Match-making is not available here");
        return;
    }
    if (!now.matchService)
    {
        if (NetworkButton(Row(x, y), "Use match-making"))
            manager->StartMatchService();
        return;
    }
    // Creating, finding and joining are offered only while the manager is in no match; choosing or
    // stopping the service stays possible either way.
    if (!manager->currentMatch)
        y = DrawMatchChoices(x, y);
    y = DrawServiceChoice(x, y);
    // The service may have been changed or stopped by a press above.
    if (MatchmakerClient* service = manager->matchService)
        NetworkLabel(Row(x, y, kStatusWidth), "At " + Utf8(service->m_BaseUri));
    // The row is used up even when no label was drawn, so the button below does not jump if the
    // service has just gone.
    y += kRowStep;
    if (NetworkButton(Row(x, y), "Stop match-making"))
        manager->StopMatchService();
}

float NetworkManagerHUD::DrawMatchChoices(float x, float y)
{
    NetworkManager* manager = targetManager;
    auto* matches = manager->matchList;
    // The list pointer doubles as the panel's state: null shows the create and find page, while an
    // empty list shows just the Back button.
    if (!matches)
    {
        if (NetworkButton(Row(x, y), "Create a match"))
            RequestMatchCreate();
        y += kRowStep;
        NetworkLabel(Row(x, y, kRoomNameWidth), "Room:");
        KavexGCWriteBarrier(&manager->roomName, NetworkTextField(Row(kFieldLeft + float(panelOffsetX), y, kRoomNameWidth), manager->roomName));
        // The extra gap sets the search apart from creation. Starting at y = 50, Create is at 50,
        // Room at 74 and Find at 108, and the returned position is 132.
        y += kRowStep + kMatchBlockGap;
        if (NetworkButton(Row(x, y), "Find matches"))
            RequestMatchList();
        return y + kRowStep;
    }
    for (int32_t i = 0; i < matches->get_Count(); ++i)
    {
        MatchSummary* summary = matches->get_Item(i);
        if (!summary)
            continue;
        if (NetworkButton(Row(x, y), "Join " + Utf8(summary->name)))
        {
            // The room name takes the chosen match's name before the request is sent, so the
            // manager already holds it when the answer arrives.
            KavexGCWriteBarrier(&manager->roomName, summary->name);
            RequestMatchJoin(summary);
        }
        y += kRowStep;
    }
    if (NetworkButton(Row(x, y), "Back"))
        KavexGCWriteBarrier(&manager->matchList, decltype(manager->matchList)(nullptr));
    return y + kRowStep;
}

float NetworkManagerHUD::DrawServiceChoice(float x, float y)
{
    NetworkManager* manager = targetManager;
    // The flip comes before the test below, so the choices open or close within the same draw.
    if (NetworkButton(Row(x, y), "Choose the service"))
        m_ShowServerChoice = !m_ShowServerChoice;
    y += kRowStep;
    if (!m_ShowServerChoice)
        return y;
    struct Choice
    {
        const char* caption;
        const char* host;
        int32_t port;
        bool secure;
    };
    static constexpr Choice kChoices[] = {
        {"Local", kLocalServiceHost, kLocalServicePort, false},
        {"Remote", NetworkManager::kDefaultMatchServiceHost, kRemoteServicePort, true},
        {"Remote 2", kSecondRemoteServiceHost, kRemoteServicePort, true},
    };
    // A press clears the open flag but does not leave the loop, so the remaining buttons are still
    // drawn this time and vanish on the next draw.
    for (const Choice& choice : kChoices)
    {
        if (NetworkButton(Row(x, y, kServiceChoiceWidth), choice.caption))
        {
            manager->SetMatchServiceHost(KavexStringNew(choice.host), choice.port, choice.secure);
            m_ShowServerChoice = false;
        }
        y += kRowStep;
    }
    return y;
}

// The service's request with that many arguments; the callback runs the
// manager's own override of the hook.
void NetworkManagerHUD::AskMatchService(const char* request, int32_t parameterCount, void** arguments)
{
    CallOverride(targetManager->matchService, gKavexClassSlot<MatchmakerClient>, request, parameterCount, arguments);
}

void NetworkManagerHUD::RequestMatchCreate()
{
    NetworkManager* manager = targetManager;
    // Copied to a local of fixed type because the argument array holds the addresses of values,
    // and those must stay valid until the call returns.
    uint32_t size = manager->roomSize;
    bool advertise = true;
    KavexString* empty = KavexStringNew("");
    int32_t score = 0, domain = 0;
    // Strings and the callback go in as references, numbers and flags as addresses. Order and
    // count must match the request: nine entries here, and 9 in the call below.
    void* arguments[] = {manager->roomName, &size, &advertise, empty, empty, empty, &score, &domain,
                         manager->HookCallback(gKavexClassSlot<MatchInfoCallback>, "OnMatchCreated", 3)};
    AskMatchService("RequestMatchCreate", 9, arguments);
}

void NetworkManagerHUD::RequestMatchList()
{
    // Asks for page 0 with 20 entries; the panel has no control for further pages.
    int32_t page = 0, pageSize = kMatchListPageSize, score = 0, domain = 0;
    bool filterOutPrivate = false;
    void* arguments[] = {&page, &pageSize, KavexStringNew(""), &filterOutPrivate, &score, &domain,
                         targetManager->HookCallback(gKavexClassSlot<MatchListCallback>, "OnMatchListReceived", 3)};
    AskMatchService("RequestMatchList", 7, arguments);
}

// The summary must not be null; the caller's loop has already skipped null entries.
void NetworkManagerHUD::RequestMatchJoin(MatchSummary* summary)
{
    uint64_t networkId = summary->networkId;
    KavexString* empty = KavexStringNew("");
    int32_t score = 0, domain = 0;
    void* arguments[] = {&networkId, empty, empty, empty, &score, &domain,
                         targetManager->HookCallback(gKavexClassSlot<MatchInfoCallback>, "OnJoinedMatch", 3)};
    AskMatchService("RequestMatchJoin", 7, arguments);
}

// Registers the class with the runtime under its managed name. Only the constructor and the three
// component messages are exposed as methods; the drawing and request helpers stay native.
KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkManagerHUD", NetworkManagerHUD, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(targetManager)
    KX_FIELD(showPanel)
    KX_FIELD(panelOffsetX)
    KX_FIELD(panelOffsetY)
    kx.Field("m_ShowServerChoice", &Self::m_ShowServerChoice, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(Awake)
    KX_METHOD(Update)
    KX_METHOD(OnGUI)
KX_END()
