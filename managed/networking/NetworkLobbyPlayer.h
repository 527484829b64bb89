#pragma once
// One player waiting in a lobby: its seat and ready flag, replicated to every
// peer; it tells the lobby manager's server when the local player becomes
// ready or not and when it has loaded the game scene, and can draw a small
// lobby GUI of its own. It survives scene loads, so the same object reports
// the game scene's load.
#include <cstdint>
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/networking/NetworkedBehaviour.h"

namespace QuarnEngine::Networking
{
struct NetworkLobbyManager;

struct NetworkLobbyPlayer : NetworkedBehaviour
{
    bool m_ShowDefaultGui;
    // The index into the lobby's seats; set by the server before spawning.
    uint8_t m_SeatIndex;
    bool m_IsReady;

    static constexpr int16_t kReadyStateType = 43;
    static constexpr int16_t kSceneLoadedType = 44;
    // The state always goes whole, under this mask.
    static constexpr uint32_t kStateMask = 1;
    // The default GUI: one 90 by 20 column per seat, rows 25 apart.
    static constexpr float kGuiLeft = 100;
    static constexpr float kGuiSeatStep = 100;
    static constexpr float kGuiTop = 200;
    static constexpr float kGuiWidth = 90;
    static constexpr float kGuiHeight = 20;
    static constexpr float kGuiRowStep = 25;

    void ctor() { m_ShowDefaultGui = true; }

    uint8_t get_seatIndex() const { return m_SeatIndex; }
    void set_seatIndex(uint8_t seat) { m_SeatIndex = seat; }
    bool get_isReady() const { return m_IsReady; }
    void set_isReady(bool ready) { m_IsReady = ready; }

    // The manager instance when it is a lobby manager, else null; looked up
    // afresh by every caller.
    static NetworkLobbyManager* FindLobbyManager();

    // The engine's messages.
    void Start();
    void OnEnable();
    void OnDisable();
    void OnGUI();
    // The scene manager's scene-loaded event: any scene but the lobby's has
    // the local player report its load.
    void OnSceneLoaded(SceneManagement::Scene scene, SceneManagement::LoadSceneMode mode);

    // To the lobby's server through its client.
    void SendReadyMessage() { SendReadyState(true); }
    void SendNotReadyMessage() { SendReadyState(false); }
    void ReportSceneLoaded();
    // Leaves the lobby, unless this local player is ready.
    void RemoveLocalPlayer();

    // The overridable lobby reactions: a subclass's own override runs, else
    // the (empty) defaults.
    void OnEnteredLobby();
    void OnExitedLobby();
    void OnReadyChanged(bool readyState);

    // The behaviour's operations this class provides.
    // Takes its seat in the lobby, not ready.
    void StartInLobby();
    // The mask 1, the seat and the ready flag, whatever the update.
    bool WriteLobbyState(MessageWriter* writer, bool initialState);
    // A mask of 0 leaves the fields as they are.
    void ReadLobbyState(MessageReader* reader, bool initialState);

private:
    void SendReadyState(bool readyState);
    void DrawRemotePlayer(float x, float y);
    void DrawLocalPlayer(float x, float y);
};
} // namespace QuarnEngine::Networking
