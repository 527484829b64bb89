/*
 * Builds the networked game objects of the tests and stands in for the server core they talk to.
 * The fixture starts a scripting manager, the recording transport and the scripted server, then
 * points the connection clock at its own m_Time; TearDown undoes these links before the object
 * model goes. Game objects are assembled inactive, script by script, and activated at the end.
 * StateBehaviour writes its hooks to one shared log, while ScriptedServer answers from static
 * fields and keeps what it was asked to send, show or hide. Both outlive a test, so SetUp has to
 * reset them.
 */
#include "tests/managed/networking/NetworkObjectsSupport.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace NetworkingTests
{
namespace
{
// A behaviour without a tag logs its hook with nothing after the space, as in "start ".
std::string Tag(StateBehaviour* behaviour)
{
    return behaviour->m_Tag ? CorlibStringToUTF8(behaviour->m_Tag) : "";
}
} // namespace

// Created on first use and shared by all behaviours, so the entries show the order of hooks across
// objects.
std::vector<std::string>& BehaviourLog()
{
    static std::vector<std::string> log;
    return log;
}

// Writes the value for initial and later states alike, and always reports that there was something
// to send.
bool StateBehaviour::WriteState(Net::MessageWriter* writer, bool)
{
    writer->WriteU32(m_Value);
    return true;
}

// Has to read exactly the one u32 that WriteState wrote, or the next behaviour in the same message
// would start at the wrong byte. The value goes to its own field, so m_Value stays as the test set
// it.
void StateBehaviour::ReadState(Net::MessageReader* reader, bool)
{
    m_ReadValue = reader->ReadU32();
    ++m_Reads;
}

void StateBehaviour::OnLocalVisibilityChanged(bool visible)
{
    BehaviourLog().push_back(std::string(visible ? "shown " : "hidden ") + Tag(this));
}

void StateBehaviour::OnServerSideStart()
{
    // Logged before the raise, so a test can see that the hook ran even when it fails.
    BehaviourLog().push_back("start " + Tag(this));
    if (m_Throws)
        QuarnEngine::CoreRaise("QuarnException", "behaviour failed");
}

void StateBehaviour::OnAuthorityGained()
{
    BehaviourLog().push_back("gained " + Tag(this));
}

void StateBehaviour::OnAuthorityLost()
{
    BehaviourLog().push_back("lost " + Tag(this));
}

bool ScriptedServer::active = false;
bool ScriptedServer::localClient = false;
int32_t ScriptedServer::channelCount = 3;
std::vector<ScriptedServer::Sent> ScriptedServer::sent;
std::vector<std::pair<uint32_t, KavexObject*>> ScriptedServer::objects;
int32_t ScriptedServer::shown = 0;
int32_t ScriptedServer::hidden = 0;
Net::ConnectionList* ScriptedServer::connections = nullptr;

// Resets every static and then links the server core to them. The hooks read the statics when
// called, so a test can change active or channelCount afterwards and the next call sees it. The
// links last until ResetReplicationLinks in TearDown.
void ScriptedServer::Install()
{
    active = true;
    localClient = false;
    channelCount = 3;
    sent.clear();
    objects.clear();
    shown = hidden = 0;
    connections = static_cast<Net::ConnectionList*>(KavexObjectNew(gKavexClassSlot<Net::ConnectionList>));
    Net::ServerCoreLink& core = Net::ServerCore();
    core.active = [] { return active; };
    core.localClientActive = [] { return localClient; };
    core.channelCount = [] { return channelCount; };
    core.maxPacketSize = [] { return int32_t(1400); };
    core.connections = [] { return connections; };
    // Searches in the order of registration: the first entry wins if an id was registered twice,
    // and an unknown id gives null.
    core.findObjectById = [](uint32_t id) -> KavexObject* {
        for (const auto& [objectId, gameObject] : objects)
        {
            if (objectId == id)
                return gameObject;
        }
        return nullptr;
    };
    core.registerObject = [](uint32_t id, KavexObject* gameObject) { objects.emplace_back(id, gameObject); };
    // Showing and hiding are only counted; no observer is added or removed.
    core.showForConnection = [](Net::NetworkIdentity*, Net::PeerConnection*) { ++shown; };
    core.hideForConnection = [](Net::NetworkIdentity*, Net::PeerConnection*) { ++hidden; };
    // Copies just the count bytes in use, not the whole backing array, so the record stays as it
    // was if the writer is used again.
    core.sendWriterToReadyPeers = [](KavexObject* gameObject, Net::MessageWriter* writer, int32_t channel) {
        const Net::ByteSegment content = writer->Segment();
        sent.push_back({gameObject, channel, std::vector<uint8_t>(content.array->Data(), content.array->Data() + content.count)});
    };
}

// The clock callback takes no argument and captures nothing, so it reaches the running fixture's
// m_Time through this pointer.
float* NetworkObjectsTest::s_Time = nullptr;

void NetworkObjectsTest::SetUp()
{
    // A failed assertion leaves SetUp here, before anything below is built without a scripting
    // domain.
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    ObjectModelTest::SetUp();
    // The test bundle's scripting manager lists the networking package and the
    // transport module whose match-making component the manager adds.
    m_Manager = StartKavexManagerForTests(
        {{"QuarnEngine.dll", 0},
         {"QuarnEngine.CoreModule.dll", 2},
         {QuarnEngine::kAnimationModuleImage, 2},
         {QuarnEngine::kPhysics2DModuleImage, 2},
         {QuarnEngine::kPhysicsModuleImage, 2},
         {kPYLNModuleImage, 2},
         {kNetworkingImage, 0},
         {kNetworkingTestsImage, 0}});
    Net::LogFilter::set_currentLogLevel(2);
    BehaviourLog().clear();
    RecordingTransport::Install();
    ScriptedServer::Install();
    // Time moves only when a test changes m_Time: adding 0.5 to the initial 100 makes connections
    // read 100.5.
    s_Time = &m_Time;
    Net::PeerConnectionSetTimeForTests([] { return *s_Time; });
}

void NetworkObjectsTest::TearDown()
{
    // The clock is unhooked first, since it reads a member of this fixture, which is about to be
    // destroyed.
    Net::PeerConnectionSetTimeForTests(nullptr);
    Net::ResetReplicationLinks();
    Net::NetworkIdentity::ClearAuthorityCallbacks();
    ScriptedServer::connections = nullptr;
    ScriptedServer::objects.clear();
    ScriptedServer::sent.clear();
    RecordingTransport::Remove();
    ObjectModelTest::TearDown();
}

// The identity is always added first, so it is element 0 whatever behaviours follow.
Net::NetworkIdentity* NetworkObjectsTest::NewNetworked(const char* name, std::initializer_list<const char*> behaviours)
{
    return static_cast<Net::NetworkIdentity*>(NewScripted(name, true, behaviours)[0]);
}

Net::NetworkedBehaviour* NetworkObjectsTest::NewWithoutIdentity(const char* name)
{
    return static_cast<Net::NetworkedBehaviour*>(NewScripted(name, false, {"StateBehaviour"})[0]);
}

::GameObject* NetworkObjectsTest::NewGameObject(const char* name)
{
    ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
    gameObject->SetName(name);
    gameObject->AddComponentInternal(NewRegisteredObject<::Transform>());
    return gameObject;
}

// Each call makes a script asset of its own, even for a class used before. The asset is registered
// in the manager's list before the behaviour gets it, and the behaviour sits on its game object
// before SetScript. The managed instance is returned, not the native behaviour.
KavexObject* NetworkObjectsTest::AddScript(::GameObject* gameObject, const char* image, const char* nameSpace, const char* className)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(className), core::string(nameSpace), core::string(image));
    script->AwakeFromLoad(0);
    RegisterScript(m_Manager->GetScriptList(), script);
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject->AddComponentInternal(behaviour);
    behaviour->SetScript(script);
    return static_cast<KavexObject*>(behaviour->GetInstance());
}

std::vector<KavexObject*> NetworkObjectsTest::NewScripted(const char* name, bool withIdentity, std::initializer_list<const char*> behaviours)
{
    ::GameObject* gameObject = NewGameObject(name);
    std::vector<KavexObject*> scripts;
    if (withIdentity)
        scripts.push_back(AddScript(gameObject, kNetworkingImage, "QuarnEngine.Networking", "NetworkIdentity"));
    for (const char* className : behaviours)
        scripts.push_back(AddScript(gameObject, kNetworkingTestsImage, "NetworkingTests", className));
    // Activated only when all scripts are attached, so none of them wakes on a half-built object
    // and the identity can find its behaviours.
    gameObject->Activate();
    return scripts;
}

KavexObject* NetworkObjectsTest::NewComponent(const char* name, const char* image, const char* nameSpace, const char* className)
{
    ::GameObject* gameObject = NewGameObject(name);
    KavexObject* component = AddScript(gameObject, image, nameSpace, className);
    gameObject->Activate();
    return component;
}

// The index must lie within the identity's behaviours; a negative one turns into a huge unsigned
// index.
Net::NetworkedBehaviour* NetworkObjectsTest::BehaviourAt(Net::NetworkIdentity* identity, int32_t index)
{
    return (*identity->Behaviours())[uintptr_t(index)];
}

// Channels are numbered in the order of the list. The default of three matches the scripted
// server's channelCount of 3.
Net::PeerConnection* NetworkObjectsTest::ReadyConnection(int32_t connectionId, std::initializer_list<int32_t> qosTypes)
{
    Net::ConnectionConfig* config = Net::ConnectionConfig::New();
    for (int32_t qos : qosTypes)
        config->AddChannel(Net::QosType(qos));
    Net::PeerConnection* connection = Net::PeerConnection::New();
    connection->Initialize(KavexStringNew("127.0.0.1"), 0, connectionId, Net::HostTopology::New(config, 4));
    // No delay between flushes, so a test need not move the clock before buffered data can go out.
    connection->SetFlushDelay(0.0f);
    connection->m_IsReady = true;
    return connection;
}
} // namespace NetworkingTests

using namespace NetworkingTests;

// Registers the fields and hooks under the names the networking code and the tests look up; the
// virtual flag lets calls on a NetworkedBehaviour reach these versions.
KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "StateBehaviour", StateBehaviour, Net::NetworkedBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Channel)
    KX_FIELD(m_Value)
    KX_FIELD(m_ReadValue)
    KX_FIELD(m_Reads)
    KX_FIELD(m_Throws)
    KX_FIELD(m_Refuses)
    KX_FIELD(m_Tag)
    kx.Method<&Self::WriteState>("WriteState", kVirtual);
    kx.Method<&Self::ReadState>("ReadState", kVirtual);
    kx.Method<&Self::GetSendChannel>("GetSendChannel", kVirtual);
    kx.Method<&Self::OnServerSideStart>("OnServerSideStart", kVirtual);
    kx.Method<&Self::OnAuthorityGained>("OnAuthorityGained", kVirtual);
    kx.Method<&Self::OnAuthorityLost>("OnAuthorityLost", kVirtual);
    kx.Method<&Self::OnLocalVisibilityChanged>("OnLocalVisibilityChanged", kVirtual);
    kx.Method<&Self::AcceptsObserver>("AcceptsObserver", kVirtual);
KX_END()

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "DerivedStateBehaviour", DerivedStateBehaviour, StateBehaviour)
    kx.Flags(kKavexClassPublic);
// Nothing else is registered, so the subclass shares the fields and hooks of StateBehaviour and
// differs only in its class.
KX_END()
