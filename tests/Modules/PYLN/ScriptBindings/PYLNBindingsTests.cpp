// The transport's internal calls as scripts reach them: the owners' records
// and what a missing one raises, the calls that work before the transport
// starts, and a message crossing between two hosts into a script's array.
#include <gtest/gtest.h>
#include <string>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/ScriptBindings/PYLNBindings.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Modules/PYLN/PYLNTestWait.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace PYLNBindingsTests
{
// Exercises the transport's internal calls with managed objects standing in for a script's own. An
// Owner carries a native record, the calls reach the record through it, and Script wraps calls
// that may raise, so that CallManaged can run them as managed methods and return the exception as
// data. Calls that must not raise can also be made directly. The fixture stops the transport
// before and after a test, because the manager is one instance shared by them. Records are created
// and destroyed by hand, apart from the Owner objects.
inline constexpr const char kImage[] = "PYLNBindingsTests.dll";
using ByteArray = KavexArrayOf<uint8_t>;

// An owner class as the managed module declares them: the record first.
struct Owner : KavexObject
{
    // Null stands for an owner whose record is gone, the state the refusal cases start from.
    void* m_Ptr;
};

// Script code calling the internal calls.
struct Script : KavexObject
{
    // Fixed values keep the wrappers' parameters down to owners, which are what the refusal cases
    // vary.
    static void SetPingTimeout(Owner* config) { ConnectionConfigInternalBindings::set_PingTimeout(config, 700); }
    static void CreateTopology(Owner* config) { HostTopologyInternalBindings::InternalCreate(config, 4); }
    static void AddSpecial(Owner* topology, Owner* config) { HostTopologyInternalBindings::AddSpecialConnectionConfig(topology, config); }
    static int32_t AddHost(Owner* topology) { return NetworkTransportBindings::AddHostInternal(topology, nullptr, 0, 0, 0); }
    static int32_t MaxPacketSize() { return NetworkTransportBindings::GetMaxPacketSize(); }
};

Owner* NewOwner(void* record)
{
    // Allocated by the runtime, since the calls take managed objects; the class slot belongs to
    // the class registered with KX_CLASS.
    Owner* owner = static_cast<Owner*>(KavexObjectNew(gKavexClassSlot<Owner>));
    owner->m_Ptr = record;
    return owner;
}
} // namespace PYLNBindingsTests

// Registration stands at global scope, between the two halves of the namespace. The method names
// listed for Script are the ones Call looks up.
KX_CLASS(PYLNBindingsTests::kImage, "PYLNBindingsTests", "Owner", PYLNBindingsTests::Owner, KavexObject)
    KX_FIELD(m_Ptr)
KX_END()

KX_CLASS(PYLNBindingsTests::kImage, "PYLNBindingsTests", "Script", PYLNBindingsTests::Script, KavexObject)
    KX_STATIC(SetPingTimeout)
    KX_STATIC(CreateTopology)
    KX_STATIC(AddSpecial)
    KX_STATIC(AddHost)
    KX_STATIC(MaxPacketSize)
KX_END()

namespace PYLNBindingsTests
{
class PYLNBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // Gives a stopped transport even if something earlier in the process left it running.
        PYLNManager::Cleanup();
    }
    void TearDown() override { PYLNManager::Cleanup(); }

    static ManagedCallResult Call(const char* name, std::initializer_list<void*> arguments)
    {
        // A method left out of the registration shows up here under its name.
        KavexMethod* method = FindKavexMethod(gKavexClassSlot<Script>, name);
        EXPECT_NE(method, nullptr) << name;
        return CallManaged(method, nullptr, arguments);
    }
};

TEST_F(PYLNBindingsTest, OwnersWithoutARecordRaiseForSelfAndMissingArgumentsForTheirName)
{
    void* record = ConnectionConfigInternalBindings::InternalCreate();
    Owner* config = NewOwner(record);
    EXPECT_EQ(Call("SetPingTimeout", {config}).exception, "");
    EXPECT_EQ(static_cast<ConnectionConfig*>(record)->m_ProtocolRequired.m_PingTimeout, 700u);
    ConnectionConfigInternalBindings::InternalDestroy(record);
    // The same owner has just worked with a live record; without it, the same call has to raise.
    config->m_Ptr = nullptr;
    struct Case
    {
        const char* method;
        std::initializer_list<void*> arguments;
        const char* parameter;
    };
    Owner* empty = NewOwner(nullptr);
    void* topologyRecord = HostTopologyInternalBindings::InternalCreate(NewOwner(ConnectionConfigInternalBindings::InternalCreate()), 2);
    Owner* topology = NewOwner(topologyRecord);
    // Started first, so that AddHost has a transport to reach and its refusal must be about the
    // topology.
    PYLNManager::InitializeClass();
    // In the fifth case neither owner has a record and the exception must name self, so self is
    // checked before the argument. CreateTopology must answer alike for an owner with a null
    // record and for no owner at all.
    for (const Case& c : {Case{"SetPingTimeout", {config}, "_quarn_self"}, Case{"CreateTopology", {empty}, "defaultConfig"},
                          Case{"CreateTopology", {nullptr}, "defaultConfig"}, Case{"AddSpecial", {topology, empty}, "config"},
                          Case{"AddSpecial", {empty, config}, "_quarn_self"}, Case{"AddHost", {empty}, "topology"}})
    {
        const ManagedCallResult result = Call(c.method, c.arguments);
        EXPECT_EQ(result.exception, "ArgumentNullException") << c.method;
        EXPECT_NE(result.message.find(c.parameter), std::string::npos) << c.method << ": " << result.message;
    }
    HostTopologyInternalBindings::InternalDestroy(topologyRecord);
}

TEST_F(PYLNBindingsTest, StartStateAndMulticastLockWorkBeforeStartPacketSizeDoesNot)
{
    EXPECT_FALSE(NetworkTransportBindings::IsStartedInternal());
    // There is no result to compare: the call only has to return while no transport exists.
    NetworkTransportBindings::SetMulticastLock(true);
    // Goes through the managed call because it raises here, and the exception has to come back as
    // a value.
    const ManagedCallResult before = Call("MaxPacketSize", {});
    EXPECT_EQ(before.exception, "NullReferenceException");
    void* global = GlobalConfigInternalBindings::InternalCreate();
    GlobalConfigInternalBindings::set_MaxPacketSize(NewOwner(global), 1200);
    NetworkTransportBindings::InitializeClassWithConfig(NewOwner(global));
    // Destroyed before the size is read, so the 1200 below must have been taken over at the start.
    GlobalConfigInternalBindings::InternalDestroy(global);
    EXPECT_TRUE(NetworkTransportBindings::IsStartedInternal());
    EXPECT_EQ(Unboxed<int32_t>(Call("MaxPacketSize", {})), 1200);
    NetworkTransportBindings::Cleanup();
    EXPECT_FALSE(NetworkTransportBindings::IsStartedInternal());
}

TEST_F(PYLNBindingsTest, AMessageLandsAtTheStartOfTheScriptsBufferWithItsSize)
{
    NetworkTransportBindings::InitializeClass();
    void* configRecord = ConnectionConfigInternalBindings::InternalCreate();
    Owner* config = NewOwner(configRecord);
    EXPECT_EQ(ConnectionConfigInternalBindings::AddChannel(config, 3), 0);
    // No send delay, which keeps the waits below short.
    ConnectionConfigInternalBindings::set_SendDelay(config, 0);
    void* topologyRecord = HostTopologyInternalBindings::InternalCreate(config, 2);
    Owner* topology = NewOwner(topologyRecord);
    KavexString* loopback = KavexStringNew("127.0.0.1");
    const int32_t a = NetworkTransportBindings::AddHostInternal(topology, loopback, 0, 0, 0);
    const int32_t b = NetworkTransportBindings::AddHostInternal(topology, loopback, 0, 0, 0);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    // Both hosts asked for port 0, so b's real port has to be read from the host before a can
    // connect to it.
    const uint16_t portB =
        static_cast<PYLNHost*>(PYLNManager::GetInstance()->GetLibraryManager().GetHostTable().GetActiveHost(b))->GetPort();
    uint8_t error = 0;
    // Connection ids belong to one host: a sends with atA, while b is later asked about the id
    // that its own event delivered.
    const int32_t atA = NetworkTransportBindings::Connect(a, loopback, portB, 0, error);
    ASSERT_NE(atA, 0);
    EXPECT_EQ(error, 0);

    ByteArray* buffer = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, 1500));
    // Filled by next through the lambda's references, so they hold the values of the last PopData
    // call.
    int32_t host = -1, connection = -1, channel = -1, size = -1;
    // Polls until an event comes. When the wait runs out it returns NoEvent, so a lost message
    // fails a comparison instead of hanging the test.
    const auto next = [&] {
        int32_t type = int32_t(NetworkEventType::NoEvent);
        PYLNWaitUntil([&] {
            error = 0;
            type = NetworkTransportBindings::PopData(host, connection, channel, buffer, 1500, size, error);
            return type != int32_t(NetworkEventType::NoEvent);
        });
        return type;
    };
    EXPECT_EQ(next(), int32_t(NetworkEventType::ConnectEvent));
    // Both ends of the connection report it. Which comes first is not checked, so the host is not
    // compared.
    EXPECT_EQ(next(), int32_t(NetworkEventType::ConnectEvent));

    ByteArray* message = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, 200));
    // The values 1 to 200 contain no 0, so a written byte can be told from the zeros of a new
    // array.
    for (uint32_t i = 0; i < 200; ++i)
        (*message)[i] = uint8_t(i + 1);
    EXPECT_TRUE(NetworkTransportBindings::SendWrapper(a, atA, 0, message, 200, error));
    // A size past the array's end is refused before the host reads it.
    EXPECT_FALSE(NetworkTransportBindings::SendWrapper(a, atA, 0, message, 201, error));
    EXPECT_EQ(error, uint8_t(NetworkError::BadMessage));
    // Stops the test on failure, because the checks below would otherwise read values left by an
    // earlier event.
    ASSERT_EQ(next(), int32_t(NetworkEventType::DataEvent));
    EXPECT_EQ(host, b);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(size, 200);
    EXPECT_EQ((*buffer)[0], 1);
    EXPECT_EQ((*buffer)[199], 200);
    // The first byte past the message is still 0: the copy ends at the message's size and not at
    // the buffer's 1500.
    EXPECT_EQ((*buffer)[200], 0);
    int32_t port = 0;
    uint64_t network = 1;
    uint16_t node = 1;
    KavexString* address = NetworkTransportBindings::GetConnectionInfo(b, connection, port, network, node, error);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(address), core::string("127.0.0.1"));
    NetworkTransportBindings::Cleanup();
    // The transport is stopped first; then the topology goes before the config it was made from.
    HostTopologyInternalBindings::InternalDestroy(topologyRecord);
    ConnectionConfigInternalBindings::InternalDestroy(configRecord);
}
} // namespace PYLNBindingsTests
