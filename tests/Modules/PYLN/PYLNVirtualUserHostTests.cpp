// A host's own refusals at initialisation, made without the network library
// manager's checks in front of it.
#include <gtest/gtest.h>
#include <string>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Runs Initialise on hosts built straight from a topology and checks its result against the log: a
// refusal returns false with exactly one message, a success logs nothing. The fixture starts the
// manager with a null configuration, since a host is created against its library manager, and
// cleans it up after the test.
class PYLNVirtualUserHostTest : public ::testing::Test
{
protected:
    void SetUp() override { PYLNManager::InitializeClassWithConfig(nullptr); }
    void TearDown() override { PYLNManager::Cleanup(); }
};

TEST_F(PYLNVirtualUserHostTest, InitialiseRefusesAHostWithoutConnectionsAndAnAcksTypeAboveFour)
{
    struct Case
    {
        const char* name;
        // Counted together with the special ones: 0 is refused by itself but accepted beside one
        // special connection.
        int32_t defaultConnections;
        int specialConfigs;
        uint8_t acksType;
        const char* text; // null: initialises
    };
    const Case cases[] = {
        {"no connection at all", 0, 0, 0, "Internal error: Max comnnection == 0"},
        {"a negative default count", -1, 0, 0, "Internal error: Max comnnection == 0"},
        {"one default connection", 1, 0, 0, nullptr},
        {"one special connection alone", 0, 1, 0, nullptr},
        {"AcksType 5", 2, 0, 5, "AcksType {5} is not supported; it must be 0 to 4"},
        {"AcksType 4", 2, 0, 4, nullptr},
    };
    PYLNNetLibraryManager& library = PYLNManager::GetInstance()->GetLibraryManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectionConfig config;
        config.AddChannel(uint8_t(QosType::Reliable));
        config.m_ProtocolRequired.m_AcksType = c.acksType;
        HostTopology topology(config, c.defaultConnections);
        for (int i = 0; i < c.specialConfigs; ++i)
            topology.AddSpecialConnectionConfig(config);
        PYLNVirtualUserHost* host = PYLNVirtualUserHost::Create(library, topology);
        // Opened after Create, so that only what is logged from Initialise on is counted.
        ScopedLogCapture log;
        // Port 0 leaves the choice to the system, so the cases cannot collide on a port.
        const bool initialised = host->Initialise("127.0.0.1", 0);
        EXPECT_EQ(initialised, c.text == nullptr);
        if (c.text)
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Entry(0).message, c.text);
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u);
        }
        // The test owns the host and has to delete it whether or not it initialised.
        PYLNVirtualUserHost::Delete(host);
    }
}
} // namespace
