#pragma once
// Certificates and keys made at run time with mbedTLS's writers: a test CA
// (EC P-256) that issues leaf certificates, for the TLS and network tests.
// Nothing here is a secret: the keys live only as long as the test.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

std::string TestDerToPem(const std::vector<uint8_t>& der, const char* label);

struct TestIssuedCertificate
{
    std::vector<uint8_t> certificateDer;
    std::vector<uint8_t> keyDer;
    std::string CertificatePem() const { return TestDerToPem(certificateDer, "CERTIFICATE"); }
};

enum class TestKeyKind
{
    kEC256,
    kRSA1024,
};

enum class TestDigest
{
    kSHA256,
    kSHA1,
};

class TestCertificateAuthority
{
public:
    explicit TestCertificateAuthority(const char* commonName);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::vector<uint8_t>& CertificateDer() const { return m_Self.certificateDer; }
    // The authority's own certificate, self-signed, with its key: a server
    // certificate no one vouches for.
    const TestIssuedCertificate& SelfSigned() const { return m_Self; }
    std::string CertificatePem() const { return m_Self.CertificatePem(); }
    // A leaf for the common name (and the IP 127.0.0.1 and DNS name
    // "localhost" as alternative names), signed by this CA.
    TestIssuedCertificate Issue(const char* commonName, TestKeyKind kind = TestKeyKind::kEC256,
                                TestDigest digest = TestDigest::kSHA256) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    TestIssuedCertificate m_Self;
};

// A fixed PKCS#8 EC key encrypted with the password "quarn-test", as PEM.
extern const char kTestEncryptedKeyPem[];
