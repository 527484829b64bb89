// The connection table and the script channel registry.
#include "managed/networking/ConnectionTable.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

using namespace NetworkingTests;

namespace
{
using ConnectionTableTest = NetworkingTest;

TEST_F(ConnectionTableTest, RemoteIdsFillHolesAndLocalIdsCountDown)
{
    Net::ConnectionTable* table = Net::ConnectionTable::New();
    Net::PeerConnection* c = Net::PeerConnection::New();
    Net::PeerConnection* d = Net::PeerConnection::New();
    EXPECT_EQ(table->Add(3, c), 3);
    // Adding at id 3 grows the table to four slots. The count is of slots, not connections, so ids
    // 0 to 2 exist as holes that read null.
    ASSERT_EQ(table->get_count(), 4);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(table->Get(i), nullptr);
    EXPECT_EQ(table->Get(3), c);
    // A taken slot and a negative id are both refused with -1, and the connection already in slot
    // 3 stays. Negative ids are handed out by AddLocal alone.
    EXPECT_EQ(table->Add(3, d), -1);
    EXPECT_EQ(table->Add(-1, d), -1);
    // Removing empties the slot for reuse but does not shrink the table, which still counts 4 at
    // the end.
    table->Remove(3);
    EXPECT_EQ(table->Add(3, d), 3);

    Net::PeerConnection* first = Net::PeerConnection::New();
    Net::PeerConnection* second = Net::PeerConnection::New();
    EXPECT_EQ(table->AddLocal(first), -1);
    EXPECT_EQ(table->AddLocal(second), -2);
    EXPECT_EQ(second->m_ConnectionId, -2);
    EXPECT_EQ(table->Get(-2), second);
    EXPECT_EQ(table->get_localIndex(), -2);

    // Id 4 is one past the last slot. Get and Remove each log one line for it, which makes the 2.
    // GetUnchecked logs nothing, and it gives null for -1 although AddLocal has put a connection
    // there, so it covers remote ids only.
    ScopedLogCapture capture;
    EXPECT_EQ(table->Get(4), nullptr);
    table->Remove(4);
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_EQ(table->GetUnchecked(4), nullptr);
    EXPECT_EQ(table->GetUnchecked(-1), nullptr);
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_EQ(table->get_count(), 4);
}

TEST_F(ConnectionTableTest, ContainsPlayerLooksAtInProcessConnectionsFirst)
{
    Net::ConnectionTable* table = Net::ConnectionTable::New();
    KavexObject* player = KavexObjectNew(gKavexClassSlot<KavexObject>);
    Net::PeerConnection* remote = Net::PeerConnection::New();
    Net::PeerConnection* local = Net::PeerConnection::New();
    // Both connections own the same player object, so the search order alone decides which one is
    // found.
    for (Net::PeerConnection* connection : {remote, local})
    {
        Net::PlayerSlot* slot = Net::PlayerSlot::New(0);
        KavexGCWriteBarrier(&slot->m_GameObject, player);
        connection->SetPlayerHandle(slot);
    }
    table->Add(0, remote);
    table->AddLocal(local);
    Net::PeerConnection* found = nullptr;
    EXPECT_TRUE(table->ContainsPlayer(player, found));
    EXPECT_EQ(found, local);
    // The lookup that fails must also clear the out parameter, which still holds the local
    // connection from the call before.
    EXPECT_FALSE(table->ContainsPlayer(nullptr, found));
    EXPECT_EQ(found, nullptr);
}

TEST_F(ConnectionTableTest, ScriptListsValidateByCountChannelAndRange)
{
    struct Case
    {
        const char* name;
        std::map<std::string, int32_t> local;
        std::vector<Net::ScriptCrcEntry> remote;
        int32_t channels;
        bool valid;
        const char* logged; // text of the first log line, "" for none
    };
    // Only names known to both sides are compared: B against C has equal counts and passes
    // silently. The case of differing channels configures 3, so that channel 2 is in range and
    // only the mismatch can fail it. In the next case both sides agree on channel 2, but with two
    // channels just 0 and 1 exist.
    const Case cases[] = {
        {"same lists", {{"A", 0}, {"B", 1}}, {{"A", 0}, {"B", 1}}, 2, true, ""},
        {"unknown remote name", {{"A", 0}, {"B", 1}}, {{"A", 0}, {"C", 1}}, 2, true, ""},
        {"channel differs", {{"A", 0}, {"B", 1}}, {{"A", 0}, {"B", 2}}, 3, false, "uses channel 1 here and 2"},
        {"channel not configured", {{"A", 2}}, {{"A", 2}}, 2, false, "not configured"},
        {"counts differ", {{"A", 0}, {"B", 1}}, {{"A", 0}, {"B", 1}, {"C", 0}}, 2, false, "differ"},
    };
    for (const Case& c : cases)
    {
        // Empties the registry, which outlives a case, so that the counts compared are those of
        // this case's own list.
        Net::ScriptCrcRegistry::RebuildFromAssembly(nullptr);
        for (const auto& [name, channel] : c.local)
            Net::ScriptCrcRegistry::RegisterBehaviour(name, channel);
        ScopedLogCapture capture;
        EXPECT_EQ(Net::ScriptCrcRegistry::Validate(c.remote, c.channels), c.valid) << c.name;
        if (c.valid)
        {
            EXPECT_EQ(capture.Count(), 0u) << c.name;
            continue;
        }
        // The mismatch, then both lists dumped.
        ASSERT_EQ(capture.Count(), 1 + c.local.size() + c.remote.size()) << c.name;
        // For the differing counts the log holds 1 + 2 + 3 = 6 entries, and the reason comes
        // first.
        EXPECT_NE(capture.Entry(0).message.find(c.logged), std::string::npos) << c.name << ": " << capture.Entry(0).message;
    }
    Net::ScriptCrcRegistry::RebuildFromAssembly(nullptr);
}
} // namespace
