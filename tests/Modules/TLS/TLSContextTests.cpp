/*
 * Runs a client and a server TLS context against each other in a single thread and checks
 * creation, handshake, data transfer, closing and the caller's callbacks. The contexts do their
 * I/O through two callbacks that receive a socket end as user data, so a test can swap a real read
 * for an error code. The fixture opens the sockets and points the CA bundle setting at a test
 * root, then a test calls CreatePair, installs callbacks if it needs them, and steps both sides
 * with Handshake. An error state keeps its first error, so states are recreated wherever an
 * earlier error would hide the next one.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Modules/TLS/Public/TLS.h"
#include "Platform/Net/NetSettings.h"
#include "tests/Support/TLSTestCertificates.h"

namespace
{
// One end of a non-blocking socket pair; a test may make its reads fail
// with a code of its own.
struct TLSTestEnd
{
    int fd = -1;
    // Zero means reads go to the socket; other values are raised as they stand, and the socket is
    // left untouched.
    uint32_t failReadsWith = 0;
};

// Read callback for both contexts. It reports failure by raising a code and returning 0. A closed
// peer also makes recv return 0, but then nothing is raised, so the state tells the two apart.
size_t TLSTestEndRead(void* userData, uint8_t* buffer, size_t length, TLSErrorState* state)
{
    TLSTestEnd& end = *static_cast<TLSTestEnd*>(userData);
    if (end.failReadsWith != 0)
    {
        TLSErrorStateRaise(state, end.failReadsWith);
        return 0;
    }
    const ssize_t n = recv(end.fd, buffer, length, 0);
    if (n < 0)
    {
        // An empty non-blocking socket is no failure: kTLSWouldBlock tells Handshake to give the
        // other side a turn, while other errno values end it.
        TLSErrorStateRaise(state, errno == EAGAIN || errno == EWOULDBLOCK ? kTLSWouldBlock : kTLSInternalError);
        return 0;
    }
    return static_cast<size_t>(n);
}

size_t TLSTestEndWrite(void* userData, const uint8_t* data, size_t length, TLSErrorState* state)
{
    TLSTestEnd& end = *static_cast<TLSTestEnd*>(userData);
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE could
    // end the whole test process.
    const ssize_t n = send(end.fd, data, length, MSG_NOSIGNAL);
    if (n < 0)
    {
        TLSErrorStateRaise(state, errno == EAGAIN || errno == EWOULDBLOCK ? kTLSWouldBlock : kTLSInternalError);
        return 0;
    }
    return static_cast<size_t>(n);
}

// Built on first use and then shared, so the leaf a server presents and the root written to the
// bundle come from the same CA.
const TestCertificateAuthority& ContextAuthority()
{
    static TestCertificateAuthority authority("Quarn Context Root");
    return authority;
}

// Owns a parsed certificate list and frees it on destruction. The handle from Ref is the same
// pointer under another type, so it is good only while this holder lives.
struct TLSOwnedList
{
    explicit TLSOwnedList(const std::vector<uint8_t>& der)
    {
        TLSErrorState state = TLSErrorStateCreate();
        list = TLSCertificateListParseDer(der.data(), der.size(), &state);
    }
    ~TLSOwnedList() { TLSCertificateListFree(list); }
    TLSCertificateListRef Ref() const { return reinterpret_cast<TLSCertificateListRef>(list); }
    TLSCertificateList* list;
};

// Same ownership rule as TLSOwnedList, for a private key; the null password with length 0 means
// the key is parsed as unencrypted.
struct TLSOwnedKey
{
    explicit TLSOwnedKey(const std::vector<uint8_t>& der)
    {
        TLSErrorState state = TLSErrorStateCreate();
        key = TLSKeyParseDer(der.data(), der.size(), nullptr, 0, &state);
    }
    ~TLSOwnedKey() { TLSKeyFree(key); }
    TLSKeyRef Ref() const { return reinterpret_cast<TLSKeyRef>(key); }
    TLSKey* key;
};

// A client and a server context over a socket pair, the server presenting a
// leaf of the test CA, the client trusting that CA through the bundle setting.
class TLSContextTest : public ::testing::Test
{
protected:
    void OpenSockets()
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // Both ends run in one thread, so a blocking recv would wait for a peer that never gets
        // its turn. Reading the flags first keeps those already set.
        for (int fd : fds)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_ClientEnd.fd = fds[0];
        m_ServerEnd.fd = fds[1];
    }
    void CloseSockets()
    {
        close(m_ClientEnd.fd);
        close(m_ServerEnd.fd);
    }
    void SetUp() override
    {
        OpenSockets();
        // The bundle path lives outside the fixture, so the old value is saved before it is
        // replaced and TearDown puts it back for later tests.
        m_PreviousBundle = Net::GetCABundlePath();
        m_Bundle = ::testing::TempDir() + "quarn_tls_context_bundle.pem";
        FILE* file = fopen(m_Bundle.c_str(), "wb");
        const std::string pem = ContextAuthority().CertificatePem();
        fwrite(pem.data(), 1, pem.size(), file);
        fclose(file);
        Net::SetCABundlePath(m_Bundle);
    }
    void TearDown() override
    {
        // The contexts go first because their callbacks point at the socket ends closed below. A
        // context that a test never created is still null here.
        TLSContextFree(m_Client);
        TLSContextFree(m_Server);
        CloseSockets();
        Net::SetCABundlePath(m_PreviousBundle);
        remove(m_Bundle.c_str());
    }

    TLSCallbacks ClientCallbacks() { return {&TLSTestEndRead, &TLSTestEndWrite, &m_ClientEnd}; }
    TLSCallbacks ServerCallbacks() { return {&TLSTestEndRead, &TLSTestEndWrite, &m_ServerEnd}; }

    // The default host name is the one m_Leaf is issued for; passing another makes the client's
    // name check fail.
    void CreatePair(const char* hostName = "localhost")
    {
        TLSErrorState state = TLSErrorStateCreate();
        m_Server = TLSContextCreateServer({0, 2}, ServerCallbacks(), m_Chain.Ref(), m_Key.Ref(), &state);
        m_Client = TLSContextCreateClient({0, 2}, ClientCallbacks(), hostName, strlen(hostName), &state);
        // One state serves both calls because the first error is kept. The pointers are checked as
        // well, since a code alone does not settle whether a context was returned.
        ASSERT_EQ(state.code, kTLSOk);
        ASSERT_NE(m_Server, nullptr);
        ASSERT_NE(m_Client, nullptr);
    }

    // Steps both ends until neither would block; the final results and states.
    void Handshake()
    {
        // The limit keeps a stalled handshake from hanging the run. After 200 rounds the states
        // still hold kTLSWouldBlock, so a caller that expects kTLSOk fails.
        for (int round = 0; round < 200; ++round)
        {
            // Fresh states each round: a kTLSWouldBlock left from the previous round would stay as
            // the first error and the loop could not see progress.
            m_ClientState = TLSErrorStateCreate();
            m_ServerState = TLSErrorStateCreate();
            // The client steps first because it opens a TLS handshake; the server then finds its
            // message in the socket within the same round.
            m_ClientResult = TLSContextProcessHandshake(m_Client, &m_ClientState);
            m_ServerResult = TLSContextProcessHandshake(m_Server, &m_ServerState);
            if (m_ClientState.code != kTLSWouldBlock && m_ServerState.code != kTLSWouldBlock)
                return;
            // A side that failed will send nothing more, so waiting for the other is pointless.
            // For example, client kTLSWouldBlock with server kTLSInternalError returns at the
            // second of these checks, while kTLSWouldBlock with kTLSOk goes round again.
            if (m_ClientState.code != kTLSWouldBlock && m_ClientState.code != kTLSOk)
                return;
            if (m_ServerState.code != kTLSWouldBlock && m_ServerState.code != kTLSOk)
                return;
        }
    }

    // The contexts keep pointers to these through their callbacks, so setting failReadsWith
    // affects a context that already exists.
    TLSTestEnd m_ClientEnd, m_ServerEnd;
    std::string m_Bundle, m_PreviousBundle;
    // Members are initialised in declaration order, so the leaf must stay above the chain and key
    // that are parsed from it.
    TestIssuedCertificate m_Leaf = ContextAuthority().Issue("localhost");
    TLSOwnedList m_Chain{m_Leaf.certificateDer};
    TLSOwnedKey m_Key{m_Leaf.keyDer};
    TLSContext* m_Client = nullptr;
    // Outlives the client: the library still traces while the context is freed.
    int m_TraceLines = 0;
    TLSContext* m_Server = nullptr;
    // Results of the last round that Handshake ran, not a sum over the rounds.
    TLSErrorState m_ClientState{}, m_ServerState{};
    TLSVerifyResult m_ClientResult = 0, m_ServerResult = 0;
};
} // namespace

TEST_F(TLSContextTest, ProtocolRangesAndCallbacksAreCheckedAtCreation)
{
    TLSErrorState state = TLSErrorStateCreate();
    // The range runs backwards, from 2 to 0, and both kinds of context refuse it without creating
    // anything.
    EXPECT_EQ(TLSContextCreateClient({2, 0}, ClientCallbacks(), "localhost", 9, &state), nullptr);
    EXPECT_EQ(state.code, kTLSInvalidArgument);
    state = TLSErrorStateCreate();
    EXPECT_EQ(TLSContextCreateServer({2, 0}, ServerCallbacks(), m_Chain.Ref(), m_Key.Ref(), &state), nullptr);
    EXPECT_EQ(state.code, kTLSInvalidArgument);

    state = TLSErrorStateCreate();
    // An upper bound of 3 is treated differently by the two sides: the client is still created
    // while the state reports the bad value 3 in reserved, and the server is not created. Keeping
    // the client in m_Client lets TearDown free it.
    m_Client = TLSContextCreateClient({0, 3}, ClientCallbacks(), "localhost", 9, &state);
    EXPECT_NE(m_Client, nullptr);
    EXPECT_EQ(state.code, kTLSInvalidArgument);
    EXPECT_EQ(state.reserved, 3u);
    state = TLSErrorStateCreate();
    EXPECT_EQ(TLSContextCreateServer({0, 3}, ServerCallbacks(), m_Chain.Ref(), m_Key.Ref(), &state), nullptr);
    EXPECT_EQ(state.code, kTLSInvalidArgument);

    state = TLSErrorStateCreate();
    // The write callback is missing here, and in the server call below the certificate chain is
    // missing; either one prevents creation.
    EXPECT_EQ(TLSContextCreateClient({0, 2}, {&TLSTestEndRead, nullptr, nullptr}, "localhost", 9, &state), nullptr);
    EXPECT_EQ(state.code, kTLSInvalidArgument);
    state = TLSErrorStateCreate();
    EXPECT_EQ(TLSContextCreateServer({0, 2}, ServerCallbacks(), kTLSInvalidHandle, m_Key.Ref(), &state), nullptr);
    EXPECT_EQ(state.code, kTLSInvalidArgument);
}

TEST_F(TLSContextTest, HandshakeVerifiesTheServerThenDataFlowsUntilCloseNotify)
{
    CreatePair();
    TLSErrorState state = TLSErrorStateCreate();
    uint8_t buffer[64];
    // Before the handshake there is neither data nor an agreed protocol, so both calls report
    // kTLSInvalidState and leave the context usable for the handshake below.
    EXPECT_EQ(TLSContextRead(m_Client, buffer, sizeof(buffer), &state), 0u);
    EXPECT_EQ(state.code, kTLSInvalidState);
    state = TLSErrorStateCreate();
    EXPECT_EQ(TLSContextGetProtocol(m_Client, &state), kTLSProtocolInvalid);
    EXPECT_EQ(state.code, kTLSInvalidState);
    // A list holding the invalid suite number changes nothing.
    const uint32_t suites[] = {0xC02B, kTLSInvalidCipherSuite};
    state = TLSErrorStateCreate();
    TLSContextSetCipherSuites(m_Client, suites, 2, &state);
    EXPECT_EQ(state.code, kTLSInvalidArgument);

    Handshake();
    EXPECT_EQ(m_ClientState.code, kTLSOk);
    EXPECT_EQ(m_ServerState.code, kTLSOk);
    EXPECT_EQ(m_ClientResult, kTLSVerifyOk);
    // The server never asked for a client certificate.
    EXPECT_EQ(m_ServerResult, kTLSVerifyNotDone);

    state = TLSErrorStateCreate();
    // The agreed version is the upper end of the {0, 2} range that CreatePair gives both sides.
    EXPECT_EQ(TLSContextGetProtocol(m_Client, &state), 2u);
    EXPECT_NE(TLSContextGetCipherSuite(m_Client, &state), kTLSInvalidCipherSuite);
    EXPECT_EQ(TLSContextGetCipherSuite(m_Client, &state), TLSContextGetCipherSuite(m_Server, &state));
    EXPECT_EQ(state.code, kTLSOk);

    const std::string message = "hello over tls";
    EXPECT_EQ(TLSContextWrite(m_Client, reinterpret_cast<const uint8_t*>(message.data()), message.size(), &state),
              message.size());
    // The write has already put the record into the socket pair, so one read returns all 14 bytes
    // of the message.
    EXPECT_EQ(TLSContextRead(m_Server, buffer, sizeof(buffer), &state), message.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), message.size()), message);
    // Nothing more to read: the read would block.
    EXPECT_EQ(TLSContextRead(m_Server, buffer, sizeof(buffer), &state), 0u);
    EXPECT_EQ(state.code, kTLSWouldBlock);

    // The blocked read left kTLSWouldBlock in the state, which would mask kTLSStreamClosed. Both
    // cases return 0 bytes, so only the code tells "nothing yet" from "closed".
    state = TLSErrorStateCreate();
    EXPECT_EQ(TLSContextNotifyClose(m_Client, &state), 0);
    EXPECT_EQ(TLSContextRead(m_Server, buffer, sizeof(buffer), &state), 0u);
    EXPECT_EQ(state.code, kTLSStreamClosed);
    state = TLSErrorStateCreate();
    // The closed condition lasts: a second read reports it again and does not fall back to
    // kTLSWouldBlock.
    EXPECT_EQ(TLSContextRead(m_Server, buffer, sizeof(buffer), &state), 0u);
    EXPECT_EQ(state.code, kTLSStreamClosed);
}

TEST_F(TLSContextTest, AServerNameTheCertificateDoesNotNameFailsTheClientsVerification)
{
    CreatePair("other.example");
    Handshake();
    // The result is a set of bits, so the mask checks the mismatch alone and allows further bits
    // beside it.
    EXPECT_EQ(m_ClientResult & kTLSVerifyNameMismatch, kTLSVerifyNameMismatch);
    EXPECT_NE(m_ClientState.code, kTLSOk);
}

// The same callback code is tried twice, first during the handshake and then on an established
// connection, because the two paths report it differently.
TEST_F(TLSContextTest, AReadCallbacksOwnCodeReachesReadUnchangedAndTheHandshakeAsInternalError)
{
    CreatePair();
    m_ServerEnd.failReadsWith = 0x100002;
    Handshake();
    EXPECT_EQ(m_ServerState.code, kTLSInternalError);
    // The cast reads reserved as a signed number, since a negative value is expected in it.
    EXPECT_EQ(static_cast<int64_t>(m_ServerState.reserved), -1);

    // CreatePair overwrites the pointers, so the failed contexts are freed first. The sockets are
    // replaced too, as bytes of the broken handshake may still be queued in them.
    TLSContextFree(m_Client);
    TLSContextFree(m_Server);
    CloseSockets();
    OpenSockets();
    m_ServerEnd.failReadsWith = 0;
    CreatePair();
    Handshake();
    ASSERT_EQ(m_ServerState.code, kTLSOk);
    // Set only after the handshake has succeeded, so the failure hits TLSContextRead and not the
    // negotiation.
    m_ServerEnd.failReadsWith = 0x100002;
    TLSErrorState state = TLSErrorStateCreate();
    uint8_t buffer[16];
    EXPECT_EQ(TLSContextRead(m_Server, buffer, sizeof(buffer), &state), 0u);
    EXPECT_EQ(state.code, 0x100002u);
}

namespace
{
// What ChooseCertificate hands out and what it records. The two handles are borrowed, so the
// objects that own them must outlive the handshake.
struct TLSCertificateChoice
{
    TLSCertificateListRef chain;
    TLSKeyRef key;
    std::string askedName;
    int calls = 0;
};

// Answers for either side, with the user data deciding whose chain and key are presented. It
// raises nothing, so the handshake goes on with whatever handles the record holds.
void ChooseCertificate(void* userData, TLSContext*, const char* name, size_t nameLength, const void*, size_t,
                       TLSCertificateListRef* outChain, TLSKeyRef* outKey, TLSErrorState*)
{
    TLSCertificateChoice& choice = *static_cast<TLSCertificateChoice*>(userData);
    ++choice.calls;
    // The name is copied because the test looks at it after the handshake, when the callback's
    // buffer need not exist any more.
    choice.askedName.assign(name != nullptr ? name : "", nameLength);
    *outChain = choice.chain;
    *outKey = choice.key;
}

// Replaces the client's own judgement: a peer list that is present is accepted without looking
// into it. The counter proves that the callback was asked.
TLSVerifyResult AnswerVerify(void* userData, TLSCertificateListRef peer, TLSErrorState*)
{
    int& calls = *static_cast<int*>(userData);
    ++calls;
    return peer != kTLSInvalidHandle ? kTLSVerifyOk : kTLSVerifyFatal;
}
} // namespace

TEST_F(TLSContextTest, ServerNameAndClientCertificateCallbacksChooseWhatIsPresented)
{
    const TestIssuedCertificate clientLeaf = ContextAuthority().Issue("client");
    TLSOwnedList clientChain(clientLeaf.certificateDer);
    TLSOwnedKey clientKey(clientLeaf.keyDer);
    TLSOwnedList authority(ContextAuthority().CertificateDer());
    CreatePair();

    TLSCertificateChoice serverChoice{m_Chain.Ref(), m_Key.Ref(), {}, 0};
    TLSCertificateChoice clientChoice{clientChain.Ref(), clientKey.Ref(), {}, 0};
    int verifyCalls = 0;
    TLSErrorState state = TLSErrorStateCreate();
    TLSContextSetCertificateCallback(m_Server, &ChooseCertificate, &serverChoice, &state);
    // Asking for a client certificate is what brings the client's certificate callback into play;
    // the single call counted for it below depends on this.
    TLSContextRequireClientCertificate(m_Server, authority.Ref(), &state);
    TLSContextSetCertificateCallback(m_Client, &ChooseCertificate, &clientChoice, &state);
    TLSContextSetVerifyCallback(m_Client, &AnswerVerify, &verifyCalls, &state);
    // The first error is kept, so this one check covers all four setup calls.
    ASSERT_EQ(state.code, kTLSOk);
    // A client cannot ask for client certificates; a callback cannot be removed.
    TLSErrorState refused = TLSErrorStateCreate();
    // The expected refusals use a state of their own. verifyCalls reaching 1 later also shows that
    // the refused removal left the callback installed.
    TLSContextRequireClientCertificate(m_Client, authority.Ref(), &refused);
    EXPECT_EQ(refused.code, kTLSInvalidArgument);
    refused = TLSErrorStateCreate();
    TLSContextSetVerifyCallback(m_Client, nullptr, nullptr, &refused);
    EXPECT_EQ(refused.code, kTLSInvalidArgument);

    Handshake();
    EXPECT_EQ(m_ClientState.code, kTLSOk);
    EXPECT_EQ(m_ServerState.code, kTLSOk);
    EXPECT_EQ(serverChoice.calls, 1);
    EXPECT_EQ(serverChoice.askedName, "localhost");
    EXPECT_EQ(clientChoice.calls, 1);
    EXPECT_EQ(verifyCalls, 1);
    EXPECT_EQ(m_ClientResult, kTLSVerifyOk);
    // The server verified the client's certificate against the issuer list
    // (the default verification, with no name to check).
    EXPECT_EQ(m_ServerResult & ~kTLSVerifyNameMismatch, kTLSVerifyOk);
}

namespace
{
// Counts a message only if its length equals strlen, which means the text is terminated and the
// terminator is not part of the length. Messages that break this rule are not counted, so the test
// would see 0.
void CountTrace(void* userData, TLSContext*, const char* text, size_t textLength)
{
    int& lines = *static_cast<int*>(userData);
    if (text != nullptr && textLength == strlen(text))
        ++lines;
}
} // namespace

TEST_F(TLSContextTest, ATraceCallbackReceivesTheLibrarysMessagesAndCannotBeRemoved)
{
    CreatePair();
    TLSErrorState state = TLSErrorStateCreate();
    TLSContextSetTraceCallback(m_Client, &CountTrace, &m_TraceLines, &state);
    ASSERT_EQ(state.code, kTLSOk);
    TLSContextSetTraceCallback(m_Client, nullptr, nullptr, &state);
    EXPECT_EQ(state.code, kTLSInvalidArgument);
    // The handshake runs after the refused removal, so the count below is taken with a callback
    // that someone has tried to remove.
    Handshake();
    EXPECT_EQ(m_ClientState.code, kTLSOk);
    EXPECT_GT(m_TraceLines, 0);
}
