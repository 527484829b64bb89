#pragma once
// The network manager's ready-made control panel (component menu
// "Network/NetworkManagerHUD"): placed beside a NetworkManager, it draws
// buttons and fields to start a host, a client or a server, shows what is
// running, stops it, drives the match-making service, and answers four keys
// (S server, H host, C client, X stop).
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct NetworkManager;
struct MatchSummary;

struct NetworkManagerHUD : KavexBehaviour
{
    // The manager on the same game object, found on awake.
    NetworkManager* targetManager;
    // Draw the panel and accept the keys.
    bool showPanel;
    int32_t panelOffsetX;
    int32_t panelOffsetY;
    // The match-making service choice is open.
    bool m_ShowServerChoice;

    // Every control is 20 high and 200 wide unless stated; rows are 24 apart
    // from (10, 40) plus the offsets.
    static constexpr float kLeft = 10.0f;
    static constexpr float kTop = 40.0f;
    static constexpr float kRowStep = 24.0f;
    static constexpr float kRowHeight = 20.0f;
    static constexpr float kWidth = 200.0f;
    static constexpr float kClientButtonWidth = 105.0f;
    static constexpr float kFieldLeft = 110.0f;
    static constexpr float kAddressFieldWidth = 95.0f;
    static constexpr float kStatusWidth = 300.0f;
    static constexpr float kNoticeHeight = 25.0f;
    static constexpr float kMatchBlockGap = 10.0f;
    static constexpr float kMatchNoticeLeft = 5.0f;
    static constexpr float kMatchNoticeWidth = 220.0f;
    static constexpr float kRoomNameWidth = 100.0f;
    static constexpr float kServiceChoiceWidth = 100.0f;

    static constexpr int32_t kServerKey = 115; // s
    static constexpr int32_t kHostKey = 104;   // h
    static constexpr int32_t kClientKey = 99;  // c
    static constexpr int32_t kStopKey = 120;   // x
    // The web player can neither serve nor host.
    static constexpr int32_t kWebPlatform = 17;

    // The service host choices: a service on this machine, and two remote
    // ones on reserved domains (the first the manager's default), so nothing
    // outside is contacted until a game sets its own.
    static constexpr const char* kLocalServiceHost = "localhost";
    static constexpr int32_t kLocalServicePort = 1337;
    static constexpr const char* kSecondRemoteServiceHost = "match-backup.quarn.invalid";
    static constexpr int32_t kRemoteServicePort = 443;
    static constexpr int32_t kMatchListPageSize = 20;

    // The constructor: the panel shown at offset 0.
    void ctor();

    // Component messages.
    void Awake();
    void Update();
    void OnGUI();

private:
    // The manager's state as the panel and the keys read it.
    struct Situation
    {
        bool connected;      // the manager's client reports itself connected
        bool serverActive;   // the server core is active
        bool noConnection;   // no client, no connection, or connection id -1
        bool matchService;   // the manager has a match-making service
        bool web;
    };
    Situation Read() const;
    float DrawStartBlock(const Situation& now, float x, float y);
    float DrawStatusBlock(const Situation& now, float x, float y);
    void DrawMatchBlock(const Situation& now, float x, float y);
    float DrawMatchChoices(float x, float y);
    float DrawServiceChoice(float x, float y);
    void AskMatchService(const char* request, int32_t parameterCount, void** arguments);
    void RequestMatchCreate();
    void RequestMatchList();
    void RequestMatchJoin(MatchSummary* summary);
};
} // namespace QuarnEngine::Networking
