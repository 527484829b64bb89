#pragma once
// The matchmaker client of the transport module: a behaviour that creates,
// joins, lists and destroys matches through a matchmaker web service (form
// posts answered with JSON), the records of its protocol, and the access
// tokens kept per network.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"

namespace QuarnEngine::Networking
{
template <class T>
using ListOf = System::Collections::Generic::List<T>;

struct MatchAccessToken : KavexObject
{
    static constexpr int32_t kSize = 64;
    ByteArray* array;

    static MatchAccessToken* New();
    // Text that is missing, not Base64 or not 64 bytes gives the zero token.
    static MatchAccessToken* New(KavexString* text);
    KavexString* GetByteString();
};

struct MatchmakerIdentity : KavexObject
{
    static uint64_t GetDeviceSourceId();
    static void StoreNetworkAccessToken(uint64_t networkId, MatchAccessToken* token);
    static MatchAccessToken* LookUpNetworkAccessToken(uint64_t networkId);
};

// ---- Requests
struct MatchmakerRequest : KavexObject
{
    static constexpr int32_t kVersion = 3;
    uint64_t sourceId;
    KavexString* projectId;
    KavexString* accessTokenString;
    int32_t domain;
};
struct MatchCreateRequest : MatchmakerRequest
{
    KavexString* name;
    uint32_t size;
    KavexString* publicAddress;
    KavexString* privateAddress;
    int32_t eloScore;
    bool advertise;
    KavexString* password;
    KavexObject* matchAttributes;
};
struct MatchJoinRequest : MatchmakerRequest
{
    uint64_t networkId;
    KavexString* publicAddress;
    KavexString* privateAddress;
    int32_t eloScore;
    KavexString* password;
};
struct MatchDestroyRequest : MatchmakerRequest
{
    uint64_t networkId;
};
struct MatchDropConnectionRequest : MatchmakerRequest
{
    uint64_t networkId;
    uint16_t nodeId;
};
struct MatchListRequest : MatchmakerRequest
{
    int32_t pageSize;
    int32_t pageNum;
    KavexString* nameFilter;
    bool filterOutPrivateMatches;
    int32_t eloScore;
    KavexObject* matchAttributeFilterLessThan;
    KavexObject* matchAttributeFilterEqualTo;
    KavexObject* matchAttributeFilterGreaterThan;
};
struct MatchListingRequest : MatchmakerRequest
{
    uint64_t networkId;
    bool isListed;
};

// ---- Replies, filled from the service's JSON (field names are its keys)
struct MatchmakerResponse : KavexObject
{
    bool success;
    KavexString* extendedInfo;

    // success false, the text appended to the extended information.
    void SetFailure(const char* text);
};
struct MatchmakerBasicResponse : MatchmakerResponse {};
struct MatchCreateResponse : MatchmakerResponse
{
    KavexString* address;
    int32_t port;
    int32_t domain;
    uint64_t networkId;
    KavexString* accessTokenString;
    uint16_t nodeId;
    bool usingRelay;
};
struct MatchJoinResponse : MatchCreateResponse {};
struct MatchDropConnectionResponse : MatchmakerResponse
{
    uint64_t networkId;
};
struct MatchDirectAddress : KavexObject
{
    uint16_t nodeId;
    KavexString* publicAddress;
    KavexString* privateAddress;
    int32_t hostPriority;
};
struct MatchListEntry : KavexObject
{
    uint64_t networkId;
    KavexString* name;
    int32_t averageEloScore;
    int32_t maxSize;
    int32_t currentSize;
    bool isPrivate;
    KavexObject* matchAttributes;
    uint16_t hostNodeId;
    ListOf<MatchDirectAddress*>* directConnectInfos;
};
struct MatchListResponse : MatchmakerResponse
{
    ListOf<MatchListEntry*>* matches;
};

// ---- What callers get
struct MatchConnectionInfo : KavexObject
{
    KavexString* address;
    int32_t port;
    int32_t domain;
    uint64_t networkId;
    MatchAccessToken* accessToken;
    uint16_t nodeId;
    bool usingRelay;
};
struct MatchDirectAddressSummary : KavexObject
{
    uint16_t nodeId;
    KavexString* publicAddress;
    KavexString* privateAddress;
    int32_t hostPriority;
};
struct MatchSummary : KavexObject
{
    uint64_t networkId;
    uint16_t hostNodeId;
    KavexString* name;
    int32_t averageEloScore;
    int32_t maxSize;
    int32_t currentSize;
    bool isPrivate;
    KavexObject* matchAttributes;
    ListOf<MatchDirectAddressSummary*>* directConnectInfos;
};

// The callbacks: (success, extended information[, the result]).
struct MatchInfoCallback : System::MulticastDelegate {};
struct MatchListCallback : System::MulticastDelegate {};
struct MatchBasicCallback : System::MulticastDelegate {};

struct MatchmakerClient : QuarnEngine::KavexBehaviour
{
    KavexString* m_BaseUri;
};

// The operations, each with its reply record.
enum MatchOperation : int32_t
{
    kOperationCreate,
    kOperationJoin,
    kOperationDestroy,
    kOperationDrop,
    kOperationList,
    kOperationListing,
};
// The operation's reply record, filled from the JSON text (null: left as
// constructed); a text the JSON reader refuses marks it failed.
MatchmakerResponse* MatchmakerReadReply(int32_t operation, KavexString* body);
// What the callback gets besides success and text: the connection of a
// create or join, the summaries of a list, else null.
KavexObject* MatchmakerReplyResult(int32_t operation, MatchmakerResponse* reply);

// The coroutine starter of the client (tests run the routines themselves);
// null restores the behaviour's StartCoroutine.
using MatchmakerCoroutineStarter = KavexObject* (*)(MatchmakerClient* client, KavexObject* routine);
void MatchmakerSetCoroutineStarterForTests(MatchmakerCoroutineStarter starter);
} // namespace QuarnEngine::Networking
