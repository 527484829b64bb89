#pragma once
// The server's connections by id (remote ones from 0 up, in-process ones
// -1, -2, ...) and the registry of networked script classes with their
// channels that client and server compare.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "managed/networking/PeerConnection.h"

namespace QuarnEngine::Networking
{
struct ConnectionTable : KavexObject
{
    System::Collections::Generic::List<PeerConnection*>* m_LocalConnections;
    System::Collections::Generic::List<PeerConnection*>* m_Connections;

    static ConnectionTable* New();
    int32_t get_count() { return m_Connections->get_Count(); }
    int32_t get_localIndex() { return -m_LocalConnections->get_Count(); }
    int32_t Add(int32_t connectionId, PeerConnection* connection);
    int32_t AddLocal(PeerConnection* connection);
    PeerConnection* Get(int32_t connectionId);
    PeerConnection* GetUnchecked(int32_t connectionId);
    void Remove(int32_t connectionId);
    bool ContainsPlayer(KavexObject* gameObject, PeerConnection*& connection);
};

// One entry of a script list: the script class name and its channel.
struct ScriptCrcEntry
{
    std::string name;
    uint8_t channel;
};

struct ScriptCrcRegistry
{
    static std::map<std::string, int32_t>& scripts();
    static bool get_checkEnabled();
    static void set_checkEnabled(bool enabled);
    static void RegisterBehaviour(const std::string& name, int32_t channel);
    // The name of the static method by which a networked script class
    // registers its channel.
    static constexpr const char* kRegistrationMethod = "RegisterNetworkedScript";
    // Empties the registry, then runs the registration method of every class
    // of the assembly that derives directly from NetworkedBehaviour (none for
    // a null image).
    static void RebuildFromAssembly(const KavexImage* image);
    static bool Validate(const std::vector<ScriptCrcEntry>& remote, int32_t channelCount);
};
} // namespace QuarnEngine::Networking
