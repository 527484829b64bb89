// QuarnEngine.Networking.NetworkMigrationManager: the panels shown while a
// host is lost or this peer's own host has shut down. Rows are 200 wide,
// 25 apart from the panel's corner.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/imgui/GUI.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::GUI;
using QuarnEngine::Rect;

namespace
{
KavexString* Caption(const std::string& text)
{
    return CorlibStringFromUTF8(text);
}

// The panels' warnings are printed whatever the package's log level.
void PanelWarning(const std::string& text)
{
    QuarnEngine::DebugLogWarning(CorlibStringFromUTF8(text), nullptr);
}

// The shared width and left edge keep all rows in one column. With the panel's corner at y 10, the
// callers place rows at 10, 35, 60 and 85.
Rect Row(float x, float y, float height = NetworkMigrationManager::kRowHeight)
{
    return Rect(x, y, NetworkMigrationManager::kPanelWidth, height);
}
} // namespace

// Runs from OnGUI, so the panels are rebuilt from the manager's flags at each call. This peer's
// own shutdown takes precedence: while m_OwnHostShutDown is set, the host-lost panel is not drawn
// even if m_LostHost is set too.
void NetworkMigrationManager::DrawPanel()
{
    if (!m_ShowPanels)
        return;
    if (m_OwnHostShutDown)
        return DrawHostShutdownPanel();
    // A lost host alone is not enough: with a former connection id of -1, the value ResetMigration
    // takes by default, nothing is drawn.
    if (m_LostHost && m_FormerConnectionId != -1)
        DrawHostLostPanel();
}

// Asks ChooseNewHost, which a subclass may override, and acts on its answer. Nobody leaves the
// stored record, address and flags as they were. An override that answers true must also set the
// record, because its address is read at once.
NetworkMigrationManager::Picked NetworkMigrationManager::PickNewHost()
{
    PeerRecordBody* record = nullptr;
    bool self = false;
    if (!ChooseNewHost(record, self))
        return Picked::Nobody;
    // Both fields hold managed references, so they are stored through the collector's write
    // barrier and not by plain assignment.
    KavexGCWriteBarrier(&m_NewHostRecord, record);
    KavexGCWriteBarrier(&m_NewHostAddress, record->address);
    if (self)
        return Picked::ThisPeer;
    // Set only when another peer was picked. For ThisPeer the caller decides: the host-lost panel
    // turns to promotion, the shutdown panel only prints a warning.
    m_AwaitingReconnect = true;
    return Picked::AnotherPeer;
}

void NetworkMigrationManager::DrawLeaveButton(float x, float y)
{
    if (!GUI::Button(Row(x, y), Caption("Leave the game")))
        return;
    if (NetworkManager* manager = NetworkManager::get_singleton())
    {
        // Migration is unset before the shutdown, so the manager no longer has this object as its
        // migration when it shuts the host down.
        manager->SetHostMigration(nullptr);
        manager->ShutdownHost();
    }
    else
        PanelWarning("NetworkMigrationManager: no NetworkManager to leave the game with");
    // Runs with or without a manager, so the migration state is reset even when there was no host
    // to shut down.
    ResetMigration(-1);
}

// The second row depends on m_AwaitingReconnect. Until a host is picked it holds the pick button;
// picking another peer sets the flag, and from the next drawing on the row holds the address field
// and the reconnect button.
void NetworkMigrationManager::DrawHostShutdownPanel()
{
    const float x = float(m_PanelX), y = float(m_PanelY);
    GUI::Label(Row(x, y, kLabelHeight), Caption("Host shut down; this peer was connection " + std::to_string(m_FormerConnectionId)));
    if (PYLNModulePlatform() == kWebPlatform)
    {
        GUI::Label(Row(x, y + kRowStep, kLabelHeight), Caption("Host migration is not available on this platform"));
        // Leaves before any button is drawn, so this platform gets the two labels and no way to
        // pick, reconnect or leave from here.
        return;
    }
    if (m_AwaitingReconnect)
    {
        NetworkManager* manager = NetworkManager::get_singleton();
        // The field shares the button's row: it runs from x + 100 to x + 195, inside the button's
        // width of 200. The edited text goes straight back into the manager's address, which is
        // what LaunchClient is left with.
        if (manager)
            KavexGCWriteBarrier(&manager->m_HostAddress, GUI::TextField(Rect(x + 100, y + kRowStep, 95, kRowHeight), manager->m_HostAddress));
        if (GUI::Button(Row(x, y + kRowStep), Caption("Reconnect as a client")))
        {
            ResetMigration(0);
            if (manager)
                manager->LaunchClient();
            else
                PanelWarning("NetworkMigrationManager: no NetworkManager to reconnect with");
        }
    }
    else if (GUI::Button(Row(x, y + kRowStep), Caption("Pick a new host")) && PickNewHost() == Picked::ThisPeer)
        PanelWarning("NetworkMigrationManager: this peer would host itself");
    DrawLeaveButton(x, y + 2 * kRowStep);
}

// Walks through three states: nothing picked, this peer awaiting promotion, or this peer awaiting
// reconnection. PickNewHost and its caller set the flags, so a click changes the rows at the next
// drawing.
void NetworkMigrationManager::DrawHostLostPanel()
{
    const float x = float(m_PanelX), y = float(m_PanelY);
    GUI::Label(Row(x, y, kLabelHeight), Caption("Host lost; this peer was connection " + std::to_string(m_FormerConnectionId)));
    if (PYLNModulePlatform() == kWebPlatform)
    {
        GUI::Label(Row(x, y + kRowStep, kLabelHeight), Caption("Host migration is not available on this platform"));
        return;
    }
    NetworkManager* manager = NetworkManager::get_singleton();
    // The row of the leave button. It is the third row while only the pick button is shown and the
    // fourth once a label and an action button are there: with y at 10 that is 60 or 85.
    float next = y + 2 * kRowStep;
    if (m_AwaitingPromotion)
    {
        GUI::Label(Row(x, y + kRowStep, kLabelHeight), Caption("This peer is the new host"));
        if (GUI::Button(Row(x, y + 2 * kRowStep), Caption("Become the new host")))
        {
            if (manager)
                PromoteToHost(manager->m_Port);
            else
                PanelWarning("NetworkMigrationManager: no NetworkManager to host with");
        }
        next = y + 3 * kRowStep;
    }
    else if (m_AwaitingReconnect)
    {
        // The address can be missing, since PickNewHost stores whatever the record holds; the
        // label then ends without one.
        const std::string address = m_NewHostAddress ? CorlibStringToUTF8(m_NewHostAddress) : std::string();
        GUI::Label(Row(x, y + kRowStep, kLabelHeight), Caption("The new host is " + address));
        if (GUI::Button(Row(x, y + 2 * kRowStep), Caption("Reconnect to the new host")))
        {
            // Passes on the id this peer had with the lost host, where the shutdown panel passes
            // 0. The reset comes before the client is switched over.
            ResetMigration(m_FormerConnectionId);
            if (manager)
            {
                KavexGCWriteBarrier(&manager->m_HostAddress, m_NewHostAddress);
                // Without a client there is nothing to switch, but the manager has the new address
                // by then.
                if (manager->client)
                    manager->client->SwitchToHost(m_NewHostAddress, manager->m_Port);
            }
            else
                PanelWarning("NetworkMigrationManager: no NetworkManager to reconnect with");
        }
        next = y + 3 * kRowStep;
    }
    else if (GUI::Button(Row(x, y + kRowStep), Caption("Pick a new host")) && PickNewHost() == Picked::ThisPeer)
        m_AwaitingPromotion = true;
    DrawLeaveButton(x, next);
}
