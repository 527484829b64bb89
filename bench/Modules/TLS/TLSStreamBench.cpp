// A TLS 1.2 handshake and 8 MiB from client to server over a socket pair,
// both ends in this thread: through the TLS module's contexts, against the
// same with bare mbedTLS calls (same suites, same key, no verification
// callback of ours). The goal: at most 1.2 times bare mbedTLS.
#include <benchmark/benchmark.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include "Modules/TLS/Public/TLS.h"
#include "Modules/TLS/TLSMbedtls.h"
#include "Platform/Net/NetSettings.h"
#include "tests/Support/TLSTestCertificates.h"

namespace
{
// Times a full handshake plus a one-way bulk transfer, once through the module's contexts and once
// through mbedTLS itself. Both benchmarks take certificate, key and trust bundle from one shared
// fixture and parse the certificate and key before the timed loop; each iteration then opens a new
// socket pair, builds both ends, steps the handshake, streams the data and tears down. One thread
// plays both ends, so the sockets are non-blocking and the ends take turns: a would-block result
// means that the other end must run next.
constexpr size_t kStreamBytes = 8u << 20;
// 16384 bytes is the largest plaintext a TLS record carries; the stream is 512 such chunks.
constexpr size_t kChunk = 16384;

// Members are built in declaration order, so authority must stay above leaf, which it issues. The
// root is also written to a file because both benchmarks load their trust by path; the file stays
// until static destruction removes it.
struct TLSBenchFixture
{
    TLSBenchFixture() : authority("Bench Root"), leaf(authority.Issue("localhost"))
    {
        bundle = "/tmp/quarn_tls_bench_bundle.pem";
        FILE* file = fopen(bundle.c_str(), "wb");
        const std::string pem = authority.CertificatePem();
        fwrite(pem.data(), 1, pem.size(), file);
        fclose(file);
    }
    ~TLSBenchFixture() { remove(bundle.c_str()); }
    TestCertificateAuthority authority;
    TestIssuedCertificate leaf;
    std::string bundle;
};

TLSBenchFixture& Fixture()
{
    static TLSBenchFixture fixture;
    return fixture;
}

// In a blocking call either end would hang, as the thread that should answer is the one waiting.
// The flags are read first so that O_NONBLOCK is added to those already set.
void OpenPair(int fds[2])
{
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    for (int i = 0; i < 2; ++i)
        fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
}

// The descriptor itself travels in the pointer, which is never dereferenced. A return of 0 has two
// meanings that only the state tells apart: with an error raised the read failed or would block,
// without one the peer has closed.
size_t BenchRead(void* fd, uint8_t* buffer, size_t length, TLSErrorState* state)
{
    const ssize_t n = recv(static_cast<int>(reinterpret_cast<intptr_t>(fd)), buffer, length, 0);
    if (n < 0)
    {
        TLSErrorStateRaise(state, errno == EAGAIN ? kTLSWouldBlock : kTLSInternalError);
        return 0;
    }
    return static_cast<size_t>(n);
}

size_t BenchWrite(void* fd, const uint8_t* data, size_t length, TLSErrorState* state)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would
    // end the process.
    const ssize_t n = send(static_cast<int>(reinterpret_cast<intptr_t>(fd)), data, length, MSG_NOSIGNAL);
    if (n < 0)
    {
        TLSErrorStateRaise(state, errno == EAGAIN ? kTLSWouldBlock : kTLSInternalError);
        return 0;
    }
    return static_cast<size_t>(n);
}

void BM_TLSHandshakeAnd8MiB_Module(benchmark::State& state)
{
    TLSBenchFixture& fixture = Fixture();
    Net::SetCABundlePath(fixture.bundle);
    TLSErrorState setup = TLSErrorStateCreate();
    TLSCertificateList* chain =
        TLSCertificateListParseDer(fixture.leaf.certificateDer.data(), fixture.leaf.certificateDer.size(), &setup);
    TLSKey* key = TLSKeyParseDer(fixture.leaf.keyDer.data(), fixture.leaf.keyDer.size(), nullptr, 0, &setup);
    std::vector<uint8_t> payload(kChunk, 0x5a), sink(kChunk);
    for (auto _ : state)
    {
        int fds[2];
        OpenPair(fds);
        TLSErrorState s = TLSErrorStateCreate();
        TLSContext* server = TLSContextCreateServer({2, 2}, {&BenchRead, &BenchWrite, reinterpret_cast<void*>(intptr_t(fds[1]))},
                                                    TLSCertificateListGetRef(chain, &s), TLSKeyGetRef(key, &s), &s);
        TLSContext* client = TLSContextCreateClient({2, 2}, {&BenchRead, &BenchWrite, reinterpret_cast<void*>(intptr_t(fds[0]))},
                                                    "localhost", 9, &s);
        // The client goes first, because its hello opens the handshake. The loop goes on while
        // either end would block, and new states each round keep an earlier would-block out of the
        // test.
        for (;;)
        {
            TLSErrorState c = TLSErrorStateCreate(), v = TLSErrorStateCreate();
            TLSContextProcessHandshake(client, &c);
            TLSContextProcessHandshake(server, &v);
            if (c.code != kTLSWouldBlock && v.code != kTLSWouldBlock)
                break;
        }
        size_t sent = 0, received = 0;
        while (received < kStreamBytes)
        {
            TLSErrorState w = TLSErrorStateCreate(), r = TLSErrorStateCreate();
            // sent grows by what the write reports, which may be less than a chunk. Starting again
            // at payload.data() is still right, because every payload byte is 0x5a.
            if (sent < kStreamBytes)
                sent += TLSContextWrite(client, payload.data(), std::min(kChunk, kStreamBytes - sent), &w);
            size_t n;
            // Reading until nothing is left empties the socket, which gives the next write room.
            // Once everything is sent, the outer loop goes on with reads alone.
            while ((n = TLSContextRead(server, sink.data(), sink.size(), &r)) > 0)
                received += n;
            if (r.code != kTLSWouldBlock && r.code != kTLSOk)
                break;
        }
        benchmark::DoNotOptimize(received);
        TLSContextFree(client);
        TLSContextFree(server);
        close(fds[0]);
        close(fds[1]);
    }
    TLSKeyFree(key);
    TLSCertificateListFree(chain);
    // Counts the plaintext one way; the handshake adds time but no bytes, so it lowers the
    // reported rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
BENCHMARK(BM_TLSHandshakeAnd8MiB_Module)->Unit(benchmark::kMillisecond);

int BareSend(void* fd, const unsigned char* data, size_t length)
{
    const ssize_t n = send(static_cast<int>(reinterpret_cast<intptr_t>(fd)), data, length, MSG_NOSIGNAL);
    return n < 0 ? (errno == EAGAIN ? MBEDTLS_ERR_SSL_WANT_WRITE : -1) : static_cast<int>(n);
}

// A 0 from recv passes through unchanged and tells mbedTLS that the peer has closed.
int BareReceive(void* fd, unsigned char* buffer, size_t length)
{
    const ssize_t n = recv(static_cast<int>(reinterpret_cast<intptr_t>(fd)), buffer, length, 0);
    return n < 0 ? (errno == EAGAIN ? MBEDTLS_ERR_SSL_WANT_READ : -1) : static_cast<int>(n);
}

void BM_TLSHandshakeAnd8MiB_BareMbedtls(benchmark::State& state)
{
    TLSBenchFixture& fixture = Fixture();
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    // The generator keeps a pointer to entropy for reseeding, so entropy must outlive it and is
    // freed last.
    mbedtls_ctr_drbg_seed(&drbg, &mbedtls_entropy_func, &entropy, nullptr, 0);
    mbedtls_x509_crt chain, trusted;
    mbedtls_pk_context key;
    mbedtls_x509_crt_init(&chain);
    mbedtls_x509_crt_init(&trusted);
    mbedtls_pk_init(&key);
    mbedtls_x509_crt_parse_der(&chain, fixture.leaf.certificateDer.data(), fixture.leaf.certificateDer.size());
    mbedtls_x509_crt_parse_file(&trusted, fixture.bundle.c_str());
    mbedtls_pk_parse_key(&key, fixture.leaf.keyDer.data(), fixture.leaf.keyDer.size(), nullptr, 0);
    std::vector<uint8_t> payload(kChunk, 0x5a), sink(kChunk);
    for (auto _ : state)
    {
        int fds[2];
        OpenPair(fds);
        mbedtls_ssl_config serverConfig, clientConfig;
        mbedtls_ssl_context server, client;
        mbedtls_ssl_config_init(&serverConfig);
        mbedtls_ssl_config_init(&clientConfig);
        mbedtls_ssl_init(&server);
        mbedtls_ssl_init(&client);
        mbedtls_ssl_config_defaults(&serverConfig, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
        mbedtls_ssl_config_defaults(&clientConfig, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
        for (mbedtls_ssl_config* config : {&serverConfig, &clientConfig})
        {
            mbedtls_ssl_conf_rng(config, &mbedtls_ctr_drbg_random, &drbg);
            // 3, 3 is the wire number of TLS 1.2; equal bounds leave no other version to
            // negotiate.
            mbedtls_ssl_conf_min_version(config, 3, 3);
            mbedtls_ssl_conf_max_version(config, 3, 3);
        }
        mbedtls_ssl_conf_own_cert(&serverConfig, &chain, &key);
        // The client preset requires a verified peer, so the handshake needs both this root and
        // the host name set below, which matches the issued leaf.
        mbedtls_ssl_conf_ca_chain(&clientConfig, &trusted, nullptr);
        mbedtls_ssl_setup(&server, &serverConfig);
        mbedtls_ssl_setup(&client, &clientConfig);
        mbedtls_ssl_set_hostname(&client, "localhost");
        mbedtls_ssl_set_bio(&server, reinterpret_cast<void*>(intptr_t(fds[1])), &BareSend, &BareReceive, nullptr);
        mbedtls_ssl_set_bio(&client, reinterpret_cast<void*>(intptr_t(fds[0])), &BareSend, &BareReceive, nullptr);
        for (;;)
        {
            const int c = mbedtls_ssl_handshake(&client);
            const int v = mbedtls_ssl_handshake(&server);
            const bool cWaits = c == MBEDTLS_ERR_SSL_WANT_READ || c == MBEDTLS_ERR_SSL_WANT_WRITE;
            const bool vWaits = v == MBEDTLS_ERR_SSL_WANT_READ || v == MBEDTLS_ERR_SSL_WANT_WRITE;
            if (!cWaits && !vWaits)
                break;
        }
        size_t sent = 0, received = 0;
        while (received < kStreamBytes)
        {
            if (sent < kStreamBytes)
            {
                // After a want-write, mbedTLS must be called again with the same arguments. It is:
                // sent has not moved, so pointer and length repeat.
                const int w = mbedtls_ssl_write(&client, payload.data(), std::min(kChunk, kStreamBytes - sent));
                if (w > 0)
                    sent += static_cast<size_t>(w);
            }
            int n;
            while ((n = mbedtls_ssl_read(&server, sink.data(), sink.size())) > 0)
                received += static_cast<size_t>(n);
            if (n != MBEDTLS_ERR_SSL_WANT_READ && n != MBEDTLS_ERR_SSL_WANT_WRITE)
                break;
        }
        benchmark::DoNotOptimize(received);
        // Contexts go before the configurations they point to. The chain, key and generator
        // outlive both and serve the next iteration.
        mbedtls_ssl_free(&client);
        mbedtls_ssl_free(&server);
        mbedtls_ssl_config_free(&clientConfig);
        mbedtls_ssl_config_free(&serverConfig);
        close(fds[0]);
        close(fds[1]);
    }
    mbedtls_pk_free(&key);
    mbedtls_x509_crt_free(&trusted);
    mbedtls_x509_crt_free(&chain);
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
BENCHMARK(BM_TLSHandshakeAnd8MiB_BareMbedtls)->Unit(benchmark::kMillisecond);
} // namespace
