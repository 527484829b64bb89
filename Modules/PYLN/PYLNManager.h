#pragma once
// The process-wide transport that scripts start and stop. Nothing of it runs
// until a script starts it; afterwards all network work happens on its
// network thread while scripts call in from the main thread. Transport
// events reach scripts through two delegates, called on the network thread.
#include <cstdint>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Runtime/Core/ScriptingTypes.h"

class PYLNManager
{
public:
    static constexpr int32_t kPacketStatCount = 255;

    // Start with the defaults, or with a configuration (null: the defaults);
    // nothing when started already.
    static void InitializeClass();
    static void InitializeClassWithConfig(const GlobalConfig* config);
    // Shut down; nothing when not started.
    static void Cleanup();
    static bool IsStarted();
    // The instance; raises to the calling script when not started.
    static PYLNManager& Get();
    // The instance or null, for native callers.
    static PYLNManager* GetInstance();

    // Keep the script's delegate (replacing the earlier one); the next start
    // with a configuration calls it.
    static void SetNetworkEventAvailableCallback(ScriptingObjectPtr delegate);
    static void SetConnectionReadyForSendCallback(ScriptingObjectPtr delegate);
    static void SetMulticastLock(bool) {}

    // Stores a message count for ids 0 to 254 in the table of direction 0
    // or 1; anything else is ignored, and so is the byte count.
    void SetPacketStat(int32_t direction, int32_t id, int32_t messageCount, int32_t byteCount);
    int32_t GetPacketStat(int32_t direction, int32_t id) const;

    PYLNNetLibraryManager& GetLibraryManager() { return m_LibraryManager; }

private:
    explicit PYLNManager(const GlobalConfig* config);
    ~PYLNManager() = default;
    PYLNManager(const PYLNManager&) = delete;
    PYLNManager& operator=(const PYLNManager&) = delete;

    PYLNNetLibraryManager m_LibraryManager;
    int32_t m_PacketStats[2][kPacketStatCount] = {};
};
