// QuarnEngine.Networking.NetworkDiscovery: the discovery GUI. Every control
// is 200 by 20 at x = 10 + offset, rows from y = 40 + offset.
#include <string>
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/imgui/GUI.h"
#include "managed/networking/NetworkDiscovery.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;

namespace
{
// Draws the discovery panel and turns its button presses into discovery calls, one immediate-mode
// pass at a time. OnGUI shows one state per call and leaves once it is drawn: nothing when hidden,
// a notice on the web platform, the initialize button while there is no receive buffer, then the
// running or the idle controls. DiscoveryRow and Caption give every control the same size and turn
// UTF-8 text into managed strings.
QuarnEngine::Rect DiscoveryRow(float x, float y)
{
    return QuarnEngine::Rect(x, y, NetworkDiscovery::kControlWidth, NetworkDiscovery::kControlHeight);
}

KavexString* Caption(const std::string& text)
{
    return CorlibStringFromUTF8(text);
}
} // namespace

void NetworkDiscovery::OnGUI()
{
    if (!m_DrawGui)
        return;
    const float x = kGuiLeft + float(m_GuiOffsetX);
    const float y = kGuiTop + float(m_GuiOffsetY);
    if (PYLNModulePlatform() == kWebPlatform)
    {
        QuarnEngine::GUI::Box(DiscoveryRow(x, y), Caption("Broadcast discovery is not available here"));
        return;
    }
    if (!m_BroadcastInBuffer)
    {
        if (QuarnEngine::GUI::Button(DiscoveryRow(x, y), Caption("Initialize Broadcast")))
            Initialize();
        return;
    }
    // The client flag is tested first, so "client" is shown if both flags are set.
    const char* mode = m_AsClient ? "client" : m_AsServer ? "server" : "none";
    QuarnEngine::GUI::Label(DiscoveryRow(x, y), Caption(std::string("Broadcast mode: ") + mode));
    if (m_Running)
    {
        if (QuarnEngine::GUI::Button(DiscoveryRow(x, y + kRowStep), Caption("Stop Broadcast")))
        {
            StopBroadcast();
            // Leaves at once, so the list of heard games is not drawn in the pass that stopped the
            // broadcast.
            return;
        }
        if (!m_HeardBroadcasts)
            return;
        float row = y + kFirstHeardRow;
        // The list and its count are read again on each pass because JoinHeardGame runs inside the
        // loop; a list that is gone or shorter by then ends it.
        for (int32_t i = 0; m_HeardBroadcasts && i < m_HeardBroadcasts->get_Count(); ++i)
        {
            const BroadcastResult result = (*m_HeardBroadcasts->m_Values)[uintptr_t(i)];
            const std::string address = result.serverAddress ? CorlibStringToUTF8(result.serverAddress) : std::string();
            if (QuarnEngine::GUI::Button(DiscoveryRow(x, row), Caption("Game at " + address)))
                JoinHeardGame(result);
            row += kRowStep;
        }
        return;
    }
    if (QuarnEngine::GUI::Button(DiscoveryRow(x, y + kRowStep), Caption("Start Broadcasting")))
        StartAsServer();
    if (QuarnEngine::GUI::Button(DiscoveryRow(x, y + 2 * kRowStep), Caption("Listen for Broadcast")))
        StartAsClient();
}
