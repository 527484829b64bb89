// The module's process-wide state: the empty default CA chain, the entropy
// source and the one random generator every context draws from, plus the
// parsed CA bundle. Created on first use, freed at module shutdown.
// Debian's mbedTLS is built with its own pthread mutexes, which serialise
// the generator's users; nothing is installed over them.
#include <mutex>
#include <string>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include "Modules/TLS/Public/TLS.h"
#include "Modules/TLS/TLSMbedtls.h"
#include "Platform/Net/NetSettings.h"

namespace
{
struct TLSSharedState
{
    TLSSharedState()
    {
        mbedtls_x509_crt_init(&emptyChain);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_entropy_init(&entropy);
        seeded = mbedtls_ctr_drbg_seed(&drbg, &mbedtls_entropy_func, &entropy, nullptr, 0) == 0;
        mbedtls_x509_crt_init(&bundle.chain);
    }
    ~TLSSharedState()
    {
        mbedtls_x509_crt_free(&bundle.chain);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
        mbedtls_x509_crt_free(&emptyChain);
    }

    mbedtls_x509_crt emptyChain;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    bool seeded = false;

    std::mutex bundleMutex;
    TLSCertificateList bundle;
    std::string bundlePath;
    bool bundleLoaded = false;
    int bundleResult = 0;
};

std::mutex gSharedMutex;
TLSSharedState* gShared = nullptr;

TLSSharedState* Shared()
{
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (gShared == nullptr)
        gShared = new TLSSharedState();
    return gShared;
}
} // namespace

mbedtls_ctr_drbg_context* TLSSharedRandom()
{
    TLSSharedState* shared = Shared();
    return shared->seeded ? &shared->drbg : nullptr;
}

mbedtls_x509_crt* TLSSharedEmptyChain()
{
    return &Shared()->emptyChain;
}

void TLSFreeSharedState()
{
    std::lock_guard<std::mutex> lock(gSharedMutex);
    delete gShared;
    gShared = nullptr;
}

TLSTrustedBundleLock::TLSTrustedBundleLock()
{
    TLSSharedState* shared = Shared();
    shared->bundleMutex.lock();
    const std::string path = Net::GetCABundlePath();
    if (!shared->bundleLoaded || path != shared->bundlePath)
    {
        mbedtls_x509_crt_free(&shared->bundle.chain);
        mbedtls_x509_crt_init(&shared->bundle.chain);
        // A positive result counts certificates that did not parse; the
        // others are kept.
        shared->bundleResult = path.empty() ? MBEDTLS_ERR_X509_FILE_IO_ERROR
                                            : mbedtls_x509_crt_parse_file(&shared->bundle.chain, path.c_str());
        shared->bundlePath = path;
        shared->bundleLoaded = true;
    }
    m_LoadResult = shared->bundleResult;
    if (shared->bundleResult >= 0 && shared->bundle.chain.raw.p != nullptr)
        m_List = &shared->bundle;
    else if (m_LoadResult >= 0)
        m_LoadResult = MBEDTLS_ERR_X509_FILE_IO_ERROR;
}

TLSTrustedBundleLock::~TLSTrustedBundleLock()
{
    Shared()->bundleMutex.unlock();
}
