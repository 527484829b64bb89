#include "tests/Support/TLSTestCertificates.h"
#include <cstring>
#include <stdexcept>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>
#include <mbedtls/x509_crt.h>
#include <mbedtls/oid.h>

const char kTestEncryptedKeyPem[] =
    "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
    "MIHVMEAGCSqGSIb3DQEFDTAzMBsGCSqGSIb3DQEFDDAOBAhQcuMYFHS4JwICCAAw\n"
    "FAYIKoZIhvcNAwcECGM/N9Dh5fkbBIGQvf5q4sPp/TG7QkrgQr316mrEWVt+l/vM\n"
    "XPqswuMjkS3BluFmZQgCIZhbP4FdrpJXQQk4eIPo1ycFgLRjJA7+poQf42j1RMlZ\n"
    "rYBeBk2As3oAHxaS6dyOoBR1agxQgOoCSixVSBaf7qoZddT9VOZ5v4nanDnzhPTE\n"
    "7iRzX645YtbdMN7jfLavX3f5whH8h5wO\n"
    "-----END ENCRYPTED PRIVATE KEY-----\n";

namespace
{
void Check(int result, const char* what)
{
    if (result < 0)
        throw std::runtime_error(std::string("test certificate: ") + what + " failed: " + std::to_string(result));
}

struct TestRandom
{
    TestRandom()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        Check(mbedtls_ctr_drbg_seed(&drbg, &mbedtls_entropy_func, &entropy, nullptr, 0), "seed");
    }
    ~TestRandom()
    {
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
};

struct TestKey
{
    TestKey() { mbedtls_pk_init(&pk); }
    ~TestKey() { mbedtls_pk_free(&pk); }
    mbedtls_pk_context pk;
};

void GenerateKey(TestKey& key, TestKeyKind kind, TestRandom& random)
{
    if (kind == TestKeyKind::kEC256)
    {
        Check(mbedtls_pk_setup(&key.pk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)), "pk setup");
        Check(mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(key.pk), &mbedtls_ctr_drbg_random,
                                  &random.drbg),
              "ec key");
    }
    else
    {
        Check(mbedtls_pk_setup(&key.pk, mbedtls_pk_info_from_type(MBEDTLS_PK_RSA)), "pk setup");
        Check(mbedtls_rsa_gen_key(mbedtls_pk_rsa(key.pk), &mbedtls_ctr_drbg_random, &random.drbg, 1024, 65537),
              "rsa key");
    }
}

std::vector<uint8_t> KeyDer(TestKey& key)
{
    std::vector<uint8_t> buffer(4096);
    const int length = mbedtls_pk_write_key_der(&key.pk, buffer.data(), buffer.size());
    Check(length, "key der");
    return std::vector<uint8_t>(buffer.end() - length, buffer.end());
}

std::vector<uint8_t> WriteCertificate(TestKey& subjectKey, const std::string& subject, TestKey& issuerKey,
                                      const std::string& issuer, bool isAuthority, bool withNames, TestDigest digest,
                                      int serialNumber, TestRandom& random)
{
    mbedtls_x509write_cert writer;
    mbedtls_x509write_crt_init(&writer);
    mbedtls_mpi serial;
    mbedtls_mpi_init(&serial);
    mbedtls_x509write_crt_set_version(&writer, MBEDTLS_X509_CRT_VERSION_3);
    mbedtls_x509write_crt_set_md_alg(&writer, digest == TestDigest::kSHA1 ? MBEDTLS_MD_SHA1 : MBEDTLS_MD_SHA256);
    mbedtls_x509write_crt_set_subject_key(&writer, &subjectKey.pk);
    mbedtls_x509write_crt_set_issuer_key(&writer, &issuerKey.pk);
    Check(mbedtls_x509write_crt_set_subject_name(&writer, subject.c_str()), "subject");
    Check(mbedtls_x509write_crt_set_issuer_name(&writer, issuer.c_str()), "issuer");
    Check(mbedtls_mpi_lset(&serial, serialNumber), "serial");
    Check(mbedtls_x509write_crt_set_serial(&writer, &serial), "serial");
    Check(mbedtls_x509write_crt_set_validity(&writer, "20240101000000", "20491231235959"), "validity");
    Check(mbedtls_x509write_crt_set_basic_constraints(&writer, isAuthority ? 1 : 0, -1), "constraints");
    if (withNames)
    {
        // subjectAltName: DNS "localhost", IP 127.0.0.1.
        const unsigned char names[] = {0x30, 0x11, 0x82, 0x09, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't',
                                       0x87, 0x04, 127, 0, 0, 1};
        Check(mbedtls_x509write_crt_set_extension(&writer, MBEDTLS_OID_SUBJECT_ALT_NAME,
                                                  MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME), 0, names,
                                                  sizeof(names)),
              "alt names");
    }
    std::vector<uint8_t> buffer(8192);
    const int length =
        mbedtls_x509write_crt_der(&writer, buffer.data(), buffer.size(), &mbedtls_ctr_drbg_random, &random.drbg);
    mbedtls_mpi_free(&serial);
    mbedtls_x509write_crt_free(&writer);
    Check(length, "certificate der");
    return std::vector<uint8_t>(buffer.end() - length, buffer.end());
}
} // namespace

std::string TestDerToPem(const std::vector<uint8_t>& der, const char* label)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string body;
    for (size_t i = 0; i < der.size(); i += 3)
    {
        const uint32_t a = der[i];
        const uint32_t b = i + 1 < der.size() ? der[i + 1] : 0;
        const uint32_t c = i + 2 < der.size() ? der[i + 2] : 0;
        const uint32_t group = (a << 16) | (b << 8) | c;
        body += kAlphabet[(group >> 18) & 63];
        body += kAlphabet[(group >> 12) & 63];
        body += i + 1 < der.size() ? kAlphabet[(group >> 6) & 63] : '=';
        body += i + 2 < der.size() ? kAlphabet[group & 63] : '=';
    }
    std::string pem = std::string("-----BEGIN ") + label + "-----\n";
    for (size_t i = 0; i < body.size(); i += 64)
        pem += body.substr(i, 64) + "\n";
    return pem + "-----END " + label + "-----\n";
}

struct TestCertificateAuthority::Impl
{
    TestRandom random;
    TestKey key;
    std::string name;
    mutable int serial = 2;
};

TestCertificateAuthority::TestCertificateAuthority(const char* commonName) : m_Impl(std::make_unique<Impl>())
{
    GenerateKey(m_Impl->key, TestKeyKind::kEC256, m_Impl->random);
    m_Impl->name = std::string("CN=") + commonName + ",O=Quarn Test";
    m_Self.certificateDer = WriteCertificate(m_Impl->key, m_Impl->name, m_Impl->key, m_Impl->name, true, false,
                                             TestDigest::kSHA256, 1, m_Impl->random);
    m_Self.keyDer = KeyDer(m_Impl->key);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

TestIssuedCertificate TestCertificateAuthority::Issue(const char* commonName, TestKeyKind kind, TestDigest digest) const
{
    TestKey key;
    GenerateKey(key, kind, m_Impl->random);
    TestIssuedCertificate issued;
    issued.certificateDer = WriteCertificate(key, std::string("CN=") + commonName + ",O=Quarn Test", m_Impl->key,
                                             m_Impl->name, false, true, digest, m_Impl->serial++, m_Impl->random);
    issued.keyDer = KeyDer(key);
    return issued;
}
