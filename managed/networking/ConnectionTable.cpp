// QuarnEngine.Networking.ConnectionTable and ScriptCrcRegistry.
#include <cstring>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/networking/ConnectionTable.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

namespace
{
using Connections = List<PeerConnection*>;

// Keeps connections by id in two lists and, separately, compares the networked scripts of client
// and server. An id of 0 or more is an index into m_Connections; a negative id stands for slot -id
// - 1 of m_LocalConnections. Removal empties a slot without closing the gap, so the ids of other
// connections stay valid and readers must expect null entries. The script half collects a
// name-to-channel map by running registration methods found through reflection, and Validate
// checks it against the server's list.
Connections* NewList()
{
    return static_cast<Connections*>(KavexObjectNew(gKavexClassSlot<Connections>));
}
} // namespace

// ---- ConnectionTable

ConnectionTable* ConnectionTable::New()
{
    auto* table = static_cast<ConnectionTable*>(KavexObjectNew(gKavexClassSlot<ConnectionTable>));
    // Both lists are made up front because the methods below use them without a null check.
    KavexGCWriteBarrier(&table->m_LocalConnections, NewList());
    KavexGCWriteBarrier(&table->m_Connections, NewList());
    return table;
}

// Stores a connection under an id chosen by the caller and returns that id, or -1 when it is
// refused. Negative ids belong to AddLocal. Unlike AddLocal, this does not write the connection's
// own m_ConnectionId.
int32_t ConnectionTable::Add(int32_t connectionId, PeerConnection* connection)
{
    if (connectionId < 0)
    {
        NetworkLogWarning("ConnectionTable Add bad id " + std::to_string(connectionId));
        return -1;
    }
    // The range test must come first, as get_Item needs an existing index. An emptied slot counts
    // as free, so the id of a removed connection can be used again.
    if (connectionId < get_count() && m_Connections->get_Item(connectionId))
    {
        NetworkLogWarning("ConnectionTable Add, id already in use " + std::to_string(connectionId));
        return -1;
    }
    // Pads with null up to the id: with 2 slots and id 5, four nulls bring the count to 6 and slot
    // 5 is then set.
    while (get_count() <= connectionId)
        m_Connections->Add(nullptr);
    m_Connections->set_Item(connectionId, connection);
    return connectionId;
}

// The id is the negated count after adding, so the first local connection gets -1 and the second
// -2. Slots are not reused: Remove leaves them in place, and the count keeps growing.
int32_t ConnectionTable::AddLocal(PeerConnection* connection)
{
    m_LocalConnections->Add(connection);
    const int32_t id = -m_LocalConnections->get_Count();
    connection->m_ConnectionId = id;
    return id;
}

PeerConnection* ConnectionTable::Get(int32_t connectionId)
{
    // Undoes AddLocal's numbering: -1 is slot 0 and -3 is slot 2. There is no range check on this
    // path, so a negative id has to be one that AddLocal returned.
    if (connectionId < 0)
        return m_LocalConnections->get_Item(-connectionId - 1);
    if (connectionId >= get_count())
    {
        NetworkLogWarning("ConnectionTable Get invalid id " + std::to_string(connectionId));
        return nullptr;
    }
    return m_Connections->get_Item(connectionId);
}

// The quiet form of Get: a negative id, local ones included, or one past the end gives null
// without a warning.
PeerConnection* ConnectionTable::GetUnchecked(int32_t connectionId)
{
    if (connectionId < 0 || connectionId >= get_count())
        return nullptr;
    return m_Connections->get_Item(connectionId);
}

void ConnectionTable::Remove(int32_t connectionId)
{
    if (connectionId < 0)
    {
        // The slot is set to null, not taken out; taking it out would shift later connections onto
        // other ids.
        m_LocalConnections->set_Item(-connectionId - 1, nullptr);
        return;
    }
    if (connectionId >= get_count())
    {
        NetworkLogWarning("ConnectionTable Remove invalid id " + std::to_string(connectionId));
        return;
    }
    m_Connections->set_Item(connectionId, nullptr);
}

// Finds the connection that owns a player object, comparing by reference. Local connections are
// searched before remote ones, and connection is null whenever the result is false.
bool ConnectionTable::ContainsPlayer(KavexObject* gameObject, PeerConnection*& connection)
{
    connection = nullptr;
    if (!gameObject)
        return false;
    for (int32_t id = get_localIndex(); id < get_count(); ++id)
    {
        // Negative ids map to local slots as in Get, so -2 reads slot 1; from 0 on the id is the
        // index itself.
        PeerConnection* candidate = id < 0 ? m_LocalConnections->get_Item(-id - 1) : m_Connections->get_Item(id);
        if (!candidate)
            continue;
        for (int32_t i = 0; i < candidate->m_PlayerHandles->get_Count(); ++i)
        {
            PlayerSlot* slot = candidate->m_PlayerHandles->get_Item(i);
            if (slot->IsValid() && slot->m_GameObject == gameObject)
            {
                connection = candidate;
                return true;
            }
        }
    }
    return false;
}

// ---- ScriptCrcRegistry

namespace
{
// Validate does not read this flag and compares whenever it is called, so honouring the setting is
// up to the caller.
bool gCheckEnabled = false;

void DumpScripts(const std::vector<ScriptCrcEntry>& remote)
{
    for (const auto& [name, channel] : ScriptCrcRegistry::scripts())
        QuarnEngine::DebugLog(CorlibStringFromUTF8("Local script: " + name + " channel " + std::to_string(channel)));
    for (const ScriptCrcEntry& entry : remote)
        QuarnEngine::DebugLog(CorlibStringFromUTF8("Remote script: " + entry.name + " channel " + std::to_string(entry.channel)));
}
} // namespace

// The map is built on the first call, so code that registers during static initialisation can
// already use it. Callers get the one shared map, not a copy.
std::map<std::string, int32_t>& ScriptCrcRegistry::scripts()
{
    static std::map<std::string, int32_t> registered;
    return registered;
}

bool ScriptCrcRegistry::get_checkEnabled()
{
    return gCheckEnabled;
}

void ScriptCrcRegistry::set_checkEnabled(bool enabled)
{
    gCheckEnabled = enabled;
}

void ScriptCrcRegistry::RegisterBehaviour(const std::string& name, int32_t channel)
{
    // Registering a name again replaces its channel.
    scripts()[name] = channel;
}

// Clears the map first, so scripts of an earlier image do not linger; a null image leaves it
// empty.
void ScriptCrcRegistry::RebuildFromAssembly(const KavexImage* image)
{
    scripts().clear();
    const int32_t count = image ? KavexImageGetClassCount(image) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        KavexClass* klass = KavexImageGetClass(image, i);
        // Looks at direct subclasses alone; a class that derives from another behaviour is passed
        // over.
        if (KavexClassGetParent(klass) != gKavexClassSlot<NetworkedBehaviour>)
            continue;
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
        {
            // The name is not enough: the method must also be static and take no arguments,
            // because it is invoked below with neither a target nor parameters.
            if ((KavexMethodGetFlags(method) & kKavexMethodStatic) && KavexMethodGetParamCount(method) == 0 &&
                strcmp(KavexMethodGetName(method), kRegistrationMethod) == 0)
            {
                QuarnEngine::CoreInvokeOrRaise(method, nullptr, nullptr);
                break;
            }
        }
    }
}

// Compares the server's list with the local one, the number of scripts first and then the entries.
// The first difference found logs both lists and returns false.
bool ScriptCrcRegistry::Validate(const std::vector<ScriptCrcEntry>& remote, int32_t channelCount)
{
    const std::map<std::string, int32_t>& local = scripts();
    if (remote.size() != local.size())
    {
        NetworkLogWarning("Networked scripts differ: " + std::to_string(local.size()) + " here, " + std::to_string(remote.size()) +
                          " on the server");
        DumpScripts(remote);
        return false;
    }
    for (const ScriptCrcEntry& entry : remote)
    {
        NetworkLogDebug("Script: " + entry.name + " Channel: " + std::to_string(entry.channel));
        const auto found = local.find(entry.name);
        // Channels are compared for names registered on both sides.
        if (found != local.end() && found->second != entry.channel)
        {
            NetworkLogError("Script " + entry.name + " uses channel " + std::to_string(found->second) + " here and " +
                            std::to_string(entry.channel) + " on the server");
            DumpScripts(remote);
            return false;
        }
        // Channels count from 0, so with 2 configured channels 1 is the highest accepted and 2
        // fails.
        if (entry.channel >= channelCount)
        {
            NetworkLogError("Script " + entry.name + " uses channel " + std::to_string(entry.channel) + ", which is not configured");
            DumpScripts(remote);
            return false;
        }
    }
    return true;
}

// Describes the connection list to the runtime; NewList allocates through this class.
KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", Connections, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ConnectionTable", ConnectionTable, KavexObject)
    kx.Field("m_LocalConnections", &Self::m_LocalConnections, kKavexFieldPrivate);
    kx.Field("m_Connections", &Self::m_Connections, kKavexFieldPrivate);
    KX_METHOD(get_count)
    KX_METHOD(get_localIndex)
    KX_METHOD(Add)
    KX_METHOD(AddLocal)
    KX_METHOD(Get)
    KX_METHOD(GetUnchecked)
    KX_METHOD(Remove)
KX_END()
