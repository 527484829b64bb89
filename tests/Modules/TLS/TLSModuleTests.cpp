/*
 * Checks the parts of the TLS module that need no connection: error states, certificate lists,
 * keys, verification and random bytes. Certificates come from one shared test CA and are held in
 * small list holders that free them at the end of a test. Most checks pair a return value with the
 * code in the error state, because a call can return a failure value while the code stays kTLSOk,
 * and the reverse. Since a state keeps its first error, a test reuses one only while it is still
 * kTLSOk. The bundle path and the random observer are set outside the tests, so they are put back
 * after use.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/TLS/Public/TLS.h"
#include "Platform/Net/NetSettings.h"
#include "tests/Support/TLSTestCertificates.h"

namespace
{
// Owns a list that starts empty and is filled through Append. Unlike a parsed list, it can be
// handed to calls while it still has no certificates.
struct TLSListHolder
{
    TLSListHolder()
    {
        TLSErrorState state = TLSErrorStateCreate();
        list = TLSCertificateListCreate(&state);
    }
    ~TLSListHolder() { TLSCertificateListFree(list); }
    TLSCertificateListRef Ref()
    {
        // A local state keeps this lookup independent of errors that the calling test has provoked
        // on purpose.
        TLSErrorState state = TLSErrorStateCreate();
        return TLSCertificateListGetRef(list, &state);
    }
    void Append(const std::vector<uint8_t>& der)
    {
        TLSErrorState state = TLSErrorStateCreate();
        TLSCertificateListAppendDer(list, der.data(), der.size(), &state);
        // A failed append is reported against the running test but does not stop it.
        EXPECT_EQ(state.code, kTLSOk);
    }
    TLSCertificateList* list;
};

// One CA for the whole run: a leaf issued in one place verifies against the root that another
// place appends to its trusted list.
const TestCertificateAuthority& SharedAuthority()
{
    static TestCertificateAuthority authority("Quarn Test Root");
    return authority;
}
} // namespace

TEST(TLSErrorState, FirstErrorWinsAndAWrongMagicMakesOperationsDoNothing)
{
    TLSErrorState state = TLSErrorStateCreate();
    EXPECT_EQ(state.magic, kTLSErrorStateMagic);
    TLSErrorStateRaise(&state, kTLSInvalidFormat);
    // The later, different code is dropped; the state still says kTLSInvalidFormat.
    TLSErrorStateRaise(&state, kTLSInvalidArgument);
    EXPECT_EQ(state.code, kTLSInvalidFormat);

    TLSErrorState wrong = TLSErrorStateCreate();
    // With a wrong magic the calls return their failure values but do not write to the state, so
    // code stays kTLSOk. Callers must therefore look at the return value too; verification answers
    // kTLSVerifyFatal, not success.
    wrong.magic = 0x12345678;
    EXPECT_EQ(TLSCertificateListCreate(&wrong), nullptr);
    EXPECT_EQ(TLSKeyGetRef(nullptr, &wrong), kTLSInvalidHandle);
    EXPECT_EQ(TLSVerifyExplicitCA(kTLSInvalidHandle, kTLSInvalidHandle, "", 0, nullptr, nullptr, &wrong), kTLSVerifyFatal);
    EXPECT_EQ(wrong.code, kTLSOk);
    TLSListHolder holder;
    const std::vector<uint8_t>& der = SharedAuthority().CertificateDer();
    TLSCertificateListAppendDer(holder.list, der.data(), der.size(), &wrong);
    TLSErrorState state2 = TLSErrorStateCreate();
    // Append returns nothing to check, so the empty slot 0 is the proof that it did not touch the
    // list.
    EXPECT_EQ(TLSCertificateListGetCertificate(holder.Ref(), 0, &state2), kTLSInvalidHandle);
}

TEST(TLSCertificateList, ExportGetAndAppendFollowTheirSizeAndIndexRules)
{
    TLSListHolder holder;
    TLSErrorState state = TLSErrorStateCreate();
    EXPECT_EQ(TLSCertificateListGetCertificate(holder.Ref(), 0, &state), kTLSInvalidHandle);
    const std::vector<uint8_t>& der = SharedAuthority().CertificateDer();
    holder.Append(der);
    const TLSCertificateRef certificate = TLSCertificateListGetCertificate(holder.Ref(), 0, &state);
    ASSERT_NE(certificate, kTLSInvalidHandle);
    // Running past the end is no error: the handle is invalid and the code stays kTLSOk. A caller
    // can thus walk a list by raising the index until it gets kTLSInvalidHandle.
    EXPECT_EQ(TLSCertificateListGetCertificate(holder.Ref(), 1, &state), kTLSInvalidHandle);
    EXPECT_EQ(state.code, kTLSOk);

    // A null buffer of length 0 asks for the size, which then serves to allocate the buffer for
    // the real export.
    EXPECT_EQ(TLSCertificateExportDer(certificate, nullptr, 0, &state), der.size());
    std::vector<uint8_t> out(der.size());
    EXPECT_EQ(TLSCertificateExportDer(certificate, out.data(), out.size(), &state), der.size());
    EXPECT_EQ(out, der);
    // One byte short is refused outright with a count of 0; no partial length is returned.
    EXPECT_EQ(TLSCertificateExportDer(certificate, out.data(), out.size() - 1, &state), 0u);
    EXPECT_EQ(state.code, kTLSBufferTooSmall);

    // Append copies the certificate into another list.
    TLSListHolder other;
    // The state above now holds kTLSBufferTooSmall, so the append checks need a new one.
    TLSErrorState appendState = TLSErrorStateCreate();
    TLSCertificateListAppend(other.list, certificate, &appendState);
    EXPECT_EQ(appendState.code, kTLSOk);
    EXPECT_NE(TLSCertificateListGetCertificate(other.Ref(), 0, &appendState), certificate);
    TLSCertificateListAppend(other.list, kTLSInvalidHandle, &appendState);
    EXPECT_EQ(appendState.code, kTLSInvalidArgument);

    TLSErrorState parseState = TLSErrorStateCreate();
    const uint8_t junk[] = {0x30, 0x03, 0x01, 0x02, 0x03};
    EXPECT_EQ(TLSCertificateListParseDer(junk, sizeof(junk), &parseState), nullptr);
    EXPECT_EQ(parseState.code, kTLSInvalidFormat);
    // Only a non-zero value is required, so the test does not depend on which detail accompanies
    // the code.
    EXPECT_NE(parseState.reserved, 0u);
}

TEST(TLSCertificateList, AppendPemCountsGoodBlocksAndKeepsTheErrorOfADamagedOne)
{
    const std::string good = SharedAuthority().CertificatePem();
    std::string damaged = SharedAuthority().Issue("localhost").CertificatePem();
    // The opening PEM line takes 27 characters and its line break one more, so index 40 lies in
    // the base64 body, where '!' is not a legal character. The block markers stay intact.
    damaged[40] = '!';
    struct Case
    {
        std::string text;
        size_t count;
        uint32_t code;
    };
    // Count and code are separate answers. A good block followed by a damaged one gives count 1
    // together with kTLSInvalidFormat, so a non-zero count does not mean that everything was read.
    // Blank text is an empty success, while text without a block is an error.
    const Case cases[] = {
        {good + damaged, 1, kTLSInvalidFormat},
        {good + good, 2, kTLSOk},
        {" \t\r\n  ", 0, kTLSOk},
        {"abc", 0, kTLSInvalidFormat},
    };
    for (const Case& c : cases)
    {
        TLSListHolder holder;
        TLSErrorState state = TLSErrorStateCreate();
        EXPECT_EQ(TLSCertificateListAppendPem(holder.list, c.text.data(), c.text.size(), &state), c.count) << c.text;
        EXPECT_EQ(state.code, c.code) << c.text;
    }
}

TEST(TLSKey, ParsesDerAndPemAndTellsAMissingPasswordFromDamagedData)
{
    const TestIssuedCertificate leaf = SharedAuthority().Issue("localhost");
    TLSErrorState state = TLSErrorStateCreate();
    TLSKey* key = TLSKeyParseDer(leaf.keyDer.data(), leaf.keyDer.size(), nullptr, 0, &state);
    ASSERT_NE(key, nullptr);
    EXPECT_NE(TLSKeyGetRef(key, &state), kTLSInvalidHandle);
    TLSKeyFree(key);
    const std::string pem = TestDerToPem(leaf.keyDer, "EC PRIVATE KEY");
    key = TLSKeyParsePem(pem.data(), pem.size(), nullptr, 0, &state);
    EXPECT_NE(key, nullptr);
    TLSKeyFree(key);
    // The state was shared by the DER parse, the handle lookup and the PEM parse, so this check
    // covers all three.
    EXPECT_EQ(state.code, kTLSOk);

    const size_t length = strlen(kTestEncryptedKeyPem);
    TLSErrorState noPassword = TLSErrorStateCreate();
    EXPECT_EQ(TLSKeyParsePem(kTestEncryptedKeyPem, length, nullptr, 0, &noPassword), nullptr);
    // A missing password has its own code, which lets a caller ask for one and try again instead
    // of treating the key as damaged.
    EXPECT_EQ(noPassword.code, kTLSInvalidPassword);
    TLSErrorState rightPassword = TLSErrorStateCreate();
    key = TLSKeyParsePem(kTestEncryptedKeyPem, length, "quarn-test", 10, &rightPassword);
    EXPECT_NE(key, nullptr);
    EXPECT_EQ(rightPassword.code, kTLSOk);
    TLSKeyFree(key);

    TLSErrorState damaged = TLSErrorStateCreate();
    const uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_EQ(TLSKeyParseDer(junk, sizeof(junk), nullptr, 0, &damaged), nullptr);
    EXPECT_EQ(damaged.code, kTLSInvalidFormat);
    TLSErrorState empty = TLSErrorStateCreate();
    // The pointer is valid but the length is 0, which counts as a bad argument and not as bad
    // data, unlike the four junk bytes above.
    EXPECT_EQ(TLSKeyParseDer(junk, 0, nullptr, 0, &empty), nullptr);
    EXPECT_EQ(empty.code, kTLSInvalidArgument);
}

TEST(TLSVerify, ConvertVerifyFlagsMapsEachGroupOfLibraryFlags)
{
    // Each group of input bits turns on one result bit, and combined inputs combine their results:
    // 0x2 | 0x4 gives revoked and name mismatch together. Different inputs may share a result, as
    // 0x40 and 0x80 do, and several end up in kTLSVerifyOtherFailure.
    const struct
    {
        uint32_t flags;
        TLSVerifyResult result;
    } cases[] = {
        {0, 0},
        {0x1, kTLSVerifyExpired},
        {0x2 | 0x4, kTLSVerifyRevoked | kTLSVerifyNameMismatch},
        {0x8, kTLSVerifyNotTrusted},
        {0x40, kTLSVerifyNotDone},
        {0x80, kTLSVerifyNotDone},
        {0x10, kTLSVerifyOtherFailure},
        {0x80000, kTLSVerifyOtherFailure},
        {0x8 | 0x4000, kTLSVerifyNotTrusted | kTLSVerifyOtherFailure},
        {0x100000, kTLSVerifyOtherFailure},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertVerifyFlags(c.flags), c.result) << std::hex << c.flags;
}

TEST(TLSVerify, ExplicitVerificationAgainstARunTimeCA)
{
    const TestCertificateAuthority& authority = SharedAuthority();
    TestCertificateAuthority stranger("Unknown Root");
    TLSListHolder trusted;
    trusted.Append(authority.CertificateDer());

    // The first row is the accepted one, and each later row changes a single property of it: the
    // name, the issuer, the key kind or the digest. A wrong result therefore points at one rule.
    const struct
    {
        TestKeyKind kind;
        TestDigest digest;
        const char* name;
        bool strangerIssued;
        TLSVerifyResult result;
    } cases[] = {
        {TestKeyKind::kEC256, TestDigest::kSHA256, "localhost", false, kTLSVerifyOk},
        {TestKeyKind::kEC256, TestDigest::kSHA256, "other.example", false, kTLSVerifyNameMismatch},
        {TestKeyKind::kEC256, TestDigest::kSHA256, "localhost", true, kTLSVerifyNotTrusted},
        {TestKeyKind::kRSA1024, TestDigest::kSHA256, "localhost", false, kTLSVerifyOtherFailure},
        {TestKeyKind::kEC256, TestDigest::kSHA1, "localhost", false, kTLSVerifyOtherFailure},
    };
    for (const auto& c : cases)
    {
        // The leaf is issued as "leaf" but expected to match "localhost", so the names it is valid
        // for do not come from this argument alone.
        const TestIssuedCertificate leaf = (c.strangerIssued ? stranger : authority).Issue("leaf", c.kind, c.digest);
        TLSListHolder chain;
        chain.Append(leaf.certificateDer);
        TLSErrorState state = TLSErrorStateCreate();
        EXPECT_EQ(TLSVerifyExplicitCA(chain.Ref(), trusted.Ref(), c.name, strlen(c.name), nullptr, nullptr, &state),
                  c.result)
            << c.name;
        // A certificate that is rejected is still a completed verification: the verdict is in the
        // result, and the code stays kTLSOk.
        EXPECT_EQ(state.code, kTLSOk);
    }
}

namespace
{
// Script and log for one callback: answer is returned, raise is raised first unless it is 0, and
// seen collects the result passed in at each call.
struct VerifyCallbackRecord
{
    TLSVerifyResult answer = 0;
    uint32_t raise = 0;
    std::vector<TLSVerifyResult> seen;
};

// The answer is returned even after raising, which lets a test check that a raised code outweighs
// an accepting answer.
TLSVerifyResult RecordingVerifyCallback(void* userData, TLSCertificateRef, TLSVerifyResult soFar, TLSErrorState* state)
{
    VerifyCallbackRecord& record = *static_cast<VerifyCallbackRecord*>(userData);
    record.seen.push_back(soFar);
    if (record.raise != 0)
        TLSErrorStateRaise(state, record.raise);
    return record.answer;
}
} // namespace

TEST(TLSVerify, ACallbacksAnswerIsTheResultAndItsFailureIsFatal)
{
    const TestIssuedCertificate leaf = SharedAuthority().Issue("leaf");
    TLSListHolder chain;
    chain.Append(leaf.certificateDer);
    TLSListHolder trusted;
    trusted.Append(SharedAuthority().CertificateDer());

    // The callback sees the mismatch and overrules it.
    VerifyCallbackRecord accept;
    TLSErrorState state = TLSErrorStateCreate();
    EXPECT_EQ(TLSVerifyExplicitCA(chain.Ref(), trusted.Ref(), "wrong", 5, &RecordingVerifyCallback, &accept, &state), 0u);
    // Stops the test before back() is called on an empty vector, which would be undefined.
    ASSERT_FALSE(accept.seen.empty());
    // Only the last entry is compared, so the test does not fix how many times the callback runs.
    EXPECT_EQ(accept.seen.back(), kTLSVerifyNameMismatch);

    VerifyCallbackRecord fatal;
    // Answering fatal without raising a code leaves the reason to the library, which fills in
    // kTLSCallbackFailed.
    fatal.answer = kTLSVerifyFatal;
    EXPECT_EQ(TLSVerifyExplicitCA(chain.Ref(), trusted.Ref(), "localhost", 9, &RecordingVerifyCallback, &fatal, &state),
              kTLSVerifyFatal);
    EXPECT_EQ(state.code, kTLSCallbackFailed);

    VerifyCallbackRecord raising;
    // Here answer keeps its default 0, the value that accepted the certificate above. The raised
    // code still makes the result fatal and reaches the caller unchanged.
    raising.raise = 0x100002;
    TLSErrorState raised = TLSErrorStateCreate();
    EXPECT_EQ(TLSVerifyExplicitCA(chain.Ref(), trusted.Ref(), "localhost", 9, &RecordingVerifyCallback, &raising, &raised),
              kTLSVerifyFatal);
    EXPECT_EQ(raised.code, 0x100002u);
}

// Runs the same chain twice, first with a bundle that holds its root and then with a path where no
// file was written.
TEST(TLSVerify, DefaultVerificationTrustsTheBundleSettingAndFailsWithoutOne)
{
    const TestIssuedCertificate leaf = SharedAuthority().Issue("leaf");
    TLSListHolder chain;
    chain.Append(leaf.certificateDer);
    const std::string previous = Net::GetCABundlePath();
    const std::string bundle = ::testing::TempDir() + "quarn_tls_test_bundle.pem";
    {
        FILE* file = fopen(bundle.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string pem = SharedAuthority().CertificatePem();
        fwrite(pem.data(), 1, pem.size(), file);
        fclose(file);
    }
    Net::SetCABundlePath(bundle);
    TLSErrorState state = TLSErrorStateCreate();
    EXPECT_EQ(TLSVerifyDefaultCA(chain.Ref(), "localhost", 9, nullptr, nullptr, &state), 0u);
    EXPECT_EQ(state.code, kTLSOk);

    // A missing store never means "no roots, accept".
    Net::SetCABundlePath(bundle + ".missing");
    EXPECT_EQ(TLSVerifyDefaultCA(chain.Ref(), "localhost", 9, nullptr, nullptr, &state), kTLSVerifyFatal);
    EXPECT_EQ(state.code, kTLSInternalError);
    // Later tests in the same process read this setting, so the old path returns before the file
    // is deleted.
    Net::SetCABundlePath(previous);
    remove(bundle.c_str());
}

namespace
{
// The observer is a plain function without user data, so the lengths it sees have to be collected
// in a global.
std::vector<size_t> gRandomRequests;
void RecordRandomRequest(size_t length)
{
    gRandomRequests.push_back(length);
}
} // namespace

TEST(TLSRandom, FillsInRequestsOfAtMost1024Bytes)
{
    // The global keeps its contents between runs in one process, for example with repeated tests,
    // so it is emptied first.
    gRandomRequests.clear();
    TLSSetRandomRequestObserver(&RecordRandomRequest);
    std::vector<uint8_t> bytes(2500, 0);
    TLSErrorState state = TLSErrorStateCreate();
    TLSRandomGenerateBytes(bytes.data(), bytes.size(), &state);
    // Removed before the checks, so later random requests are not recorded.
    TLSSetRandomRequestObserver(nullptr);
    EXPECT_EQ(state.code, kTLSOk);
    // 2500 bytes split into two full requests of 1024 and a rest of 2500 - 2048 = 452.
    EXPECT_EQ(gRandomRequests, (std::vector<size_t>{1024, 1024, 452}));
    // The buffer started as all zeros. Random data has about 2500 / 256, or 10, zero bytes, so a
    // limit of 50 leaves ample room, yet skipping even the last request would leave 452 zeros and
    // fail.
    size_t zeros = 0;
    for (uint8_t b : bytes)
        zeros += b == 0;
    EXPECT_LT(zeros, 50u);
    TLSRandomGenerateBytes(nullptr, 4, &state);
    EXPECT_EQ(state.code, kTLSInvalidArgument);
}
