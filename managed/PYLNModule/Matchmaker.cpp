// The matchmaker client: each operation posts one form to the service and a
// coroutine reads the JSON reply into its record, then calls the script back.
// Tokens that create and join hand out are kept per network for the
// operations on an existing match.
#include <array>
#include <cstring>
#include <map>
#include <string>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/JSONSerializeModule/JSONSerializeModuleTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibNet.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/Base64.h"

using namespace QuarnEngine::Networking;

namespace
{
// On the reserved domain: nothing is contacted until a script sets its own.
const char kDefaultBaseUri[] = "http://matchmaker.invalid";
// The platform on which matches can be neither created nor listed.
constexpr int32_t kPlatformWithoutMatches = 17;
// Post sets this header on each request, whatever the operation.
const char kHeaderName[] = "X-Quarn-Matchmaker";
const char kHeaderValue[] = "3";

// The service's paths and form fields.
const char kCreatePath[] = "/match/create";
const char kJoinPath[] = "/match/join";
const char kDestroyPath[] = "/match/destroy";
const char kDropPath[] = "/match/drop";
const char kListPath[] = "/match/list";
const char kListingPath[] = "/match/listing";
const char kFieldVersion[] = "version";
const char kFieldProjectId[] = "projectId";
const char kFieldSourceId[] = "sourceId";
const char kFieldAccessToken[] = "accessTokenString";
const char kFieldDomain[] = "domain";
const char kFieldName[] = "name";
const char kFieldSize[] = "size";
const char kFieldAdvertise[] = "advertise";
const char kFieldPassword[] = "password";
const char kFieldPublicAddress[] = "publicAddress";
const char kFieldPrivateAddress[] = "privateAddress";
const char kFieldScore[] = "eloScore";
// The names are sent exactly as written here, and some differ from the record members they carry:
// networkId is posted as "networkID". A change to a member's name therefore does not belong here.
const char kFieldNetworkId[] = "networkID";
const char kFieldNodeId[] = "nodeID";
const char kFieldPageSize[] = "pageSize";
const char kFieldPageNumber[] = "pageNum";
const char kFieldNameFilter[] = "nameFilter";
const char kFieldFilterOutPrivate[] = "filterOutPrivateMatches";
const char kFieldListed[] = "isListed";

// Null means that Post starts its coroutines through the engine;
// MatchmakerSetCoroutineStarterForTests puts another starter in its place.
MatchmakerCoroutineStarter gCoroutineStarter = nullptr;

// The tokens kept per network, as their bytes.
std::map<uint64_t, std::array<uint8_t, MatchAccessToken::kSize>>& Tokens()
{
    // Built at the first use, so it does not depend on the order in which statics are set up. It
    // holds copied bytes and no managed object. Nothing erases an entry; a later store for the
    // same network replaces it.
    static std::map<uint64_t, std::array<uint8_t, MatchAccessToken::kSize>> tokens;
    return tokens;
}

// Allocates the object but does not run its managed constructor. Where the constructor matters,
// the caller runs it, as MatchAccessToken::New does, or goes through KavexRuntimeObjectInit like
// MatchmakerReadReply.
template <class T>
T* NewObject()
{
    return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
}

// Writes a reference into a managed object through the collector's write barrier. Use it for each
// object or string member; plain values such as ports and ids are assigned directly.
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

// Null becomes the empty string, so a text left unset in a request is posted as an empty field
// rather than left out.
std::string Utf8(KavexString* text)
{
    return text ? CorlibStringToUTF8(text) : std::string();
}

const char* Word(bool value)
{
    return value ? "True" : "False";
}

KavexClass* ReplyClass(int32_t operation)
{
    switch (operation)
    {
        case kOperationCreate: return gKavexClassSlot<MatchCreateResponse>;
        case kOperationJoin: return gKavexClassSlot<MatchJoinResponse>;
        case kOperationDrop: return gKavexClassSlot<MatchDropConnectionResponse>;
        case kOperationList: return gKavexClassSlot<MatchListResponse>;
        // Destroy and listing land here: their replies carry nothing beyond success and the
        // extended text.
        default: return gKavexClassSlot<MatchmakerBasicResponse>;
    }
}

// Returns the first method with this name and parameter count, or null if there is none. Parameter
// types are not compared, so two overloads of equal length cannot be told apart.
KavexMethod* FindMethod(KavexClass* klass, const char* name, int32_t parameterCount)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == parameterCount)
            return method;
    }
    return nullptr;
}

// Serves join replies as well, because MatchJoinResponse derives from MatchCreateResponse and adds
// no fields.
MatchConnectionInfo* ConnectionInfoFrom(MatchCreateResponse* reply)
{
    MatchConnectionInfo* info = NewObject<MatchConnectionInfo>();
    Store(&info->address, reply->address);
    info->port = reply->port;
    info->domain = reply->domain;
    info->networkId = reply->networkId;
    // The reply carries the token as Base64 text; the script gets it decoded. Text that does not
    // decode to exactly the token's size still gives a token object, never null.
    Store(&info->accessToken, MatchAccessToken::New(reply->accessTokenString));
    info->nodeId = reply->nodeId;
    info->usingRelay = reply->usingRelay;
    return info;
}

// Copies the entries of the reply into new summary records, one for one and in the same order. A
// null list of matches gives an empty result list, not null.
ListOf<MatchSummary*>* SummariesFrom(MatchListResponse* reply)
{
    auto* summaries = NewObject<ListOf<MatchSummary*>>();
    const int32_t count = reply->matches ? reply->matches->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        MatchListEntry* entry = reply->matches->get_Item(i);
        MatchSummary* summary = NewObject<MatchSummary>();
        summary->networkId = entry->networkId;
        summary->hostNodeId = entry->hostNodeId;
        Store(&summary->name, entry->name);
        summary->averageEloScore = entry->averageEloScore;
        summary->maxSize = entry->maxSize;
        summary->currentSize = entry->currentSize;
        summary->isPrivate = entry->isPrivate;
        Store(&summary->matchAttributes, entry->matchAttributes);
        // The list is made before the addresses are counted, so a match without any gives the
        // script an empty list to walk and not a null.
        Store(&summary->directConnectInfos, NewObject<ListOf<MatchDirectAddressSummary*>>());
        const int32_t addresses = entry->directConnectInfos ? entry->directConnectInfos->get_Count() : 0;
        for (int32_t j = 0; j < addresses; ++j)
        {
            MatchDirectAddress* address = entry->directConnectInfos->get_Item(j);
            MatchDirectAddressSummary* copy = NewObject<MatchDirectAddressSummary>();
            copy->nodeId = address->nodeId;
            Store(&copy->publicAddress, address->publicAddress);
            Store(&copy->privateAddress, address->privateAddress);
            copy->hostPriority = address->hostPriority;
            summary->directConnectInfos->Add(copy);
        }
        summaries->Add(summary);
    }
    return summaries;
}

// The reply handlers: tokens of successful creates and joins are kept, then
// the script hears of the outcome.
void HandleReply(int32_t operation, MatchmakerResponse* reply, System::MulticastDelegate* callback)
{
    // The token is stored before the callback runs, so the script can destroy the match or change
    // its listing from inside the callback and have the right token sent.
    if ((operation == kOperationCreate || operation == kOperationJoin) && reply->success)
    {
        auto* created = static_cast<MatchCreateResponse*>(reply);
        MatchmakerIdentity::StoreNetworkAccessToken(created->networkId, MatchAccessToken::New(created->accessTokenString));
    }
    // The callback's arguments in order: success by its address, then the two objects as they are.
    // The result comes from MatchmakerReplyResult and is null for destroy, drop and listing.
    void* arguments[] = {&reply->success, reply->extendedInfo, MatchmakerReplyResult(operation, reply)};
    CorlibDelegateInvoke(callback, arguments);
}

// The reply coroutine: sends, waits for the answer, reads it and calls the
// handler once.
struct MatchmakerReplyRoutine : KavexObject
{
    QuarnWebRequest* m_Request;
    System::MulticastDelegate* m_Callback;
    // What the coroutine yields: the object returned by Send while the request runs, then null
    // once the answer is in.
    KavexObject* m_Current;
    int32_t m_Operation;
    // 0 before sending, 1 while waiting for the answer, 2 when finished. Post does not set it and
    // relies on a new object starting at 0.
    int32_t m_Step;

    // Returns true as long as the coroutine has to be resumed. A typical run: the first call sends
    // and returns true, calls before the answer return true, the call that finds the request done
    // handles the reply and returns false, and later calls return false at once.
    bool MoveNext()
    {
        if (m_Step == 0)
        {
            // The step moves on before Send, so another call cannot send the same request a second
            // time.
            m_Step = 1;
            Store(&m_Current, static_cast<KavexObject*>(m_Request->Send()));
            return true;
        }
        if (m_Step != 1)
            return false;
        // Being resumed does not prove that the request has ended. If it has not, the routine
        // yields the same object again.
        if (!m_Request->get_isDone())
            return true;
        // Marked as finished before the reply is read and the callback called, so the callback
        // runs at most once even if it raises or the routine is resumed again.
        m_Step = 2;
        Store(&m_Current, static_cast<KavexObject*>(nullptr));
        // The body is fetched for failed requests too, because the failure text quotes it, and it
        // is fetched before the request is disposed of below.
        KavexString* body = m_Request->m_DownloadHandler ? m_Request->m_DownloadHandler->get_text() : nullptr;
        MatchmakerResponse* reply = nullptr;
        if (!m_Request->get_isNetworkError() && !m_Request->get_isHttpError())
            reply = MatchmakerReadReply(m_Operation, body);
        else
        {
            // Reading a null body gives a constructed record of the operation's class, so the
            // callback gets the usual reply type on failure. An error "timeout" without a body
            // gives the text "Request error:[timeout] Raw response:[]".
            reply = MatchmakerReadReply(m_Operation, nullptr);
            reply->SetFailure(("Request error:[" + Utf8(m_Request->get_error()) + "] Raw response:[" + Utf8(body) + "]").c_str());
        }
        // Released before the script is called; from here on only the reply record is used.
        m_Request->Dispose();
        HandleReply(m_Operation, reply, m_Callback);
        return false;
    }
    KavexObject* get_Current() { return m_Current; }
    // Part of the enumerator's interface but without effect: a routine that has run is not started
    // over, and each operation makes a new one.
    void Reset() {}
};

// Holds the functions registered for MatchmakerClient and adds no data. It must stay that way,
// because the objects reached through it are created as MatchmakerClient.
struct MatchmakerClientMembers : MatchmakerClient
{
    void ctor() { Store(&m_BaseUri, KavexStringNew(kDefaultBaseUri)); }
    KavexString* get_baseUri() { return m_BaseUri; }
    // The address is stored unchecked and read anew for each request, so a change applies from the
    // next operation on. Trailing slashes are dealt with in Post.
    void set_baseUri(KavexString* uri) { Store(&m_BaseUri, uri); }

    // The form every operation starts with.
    static WebForm* NewForm(MatchmakerRequest* request, bool withToken, uint64_t networkId)
    {
        // The fields come from several sources: only the domain is taken from the request record.
        // The record's own sourceId, projectId and accessTokenString are not read, so setting them
        // does not alter the form.
        WebForm* form = WebForm::New();
        const auto add = [form](const char* name, const std::string& value) { form->AddField(KavexStringNew(name), CorlibStringFromUTF8(value)); };
        add(kFieldVersion, std::to_string(MatchmakerRequest::kVersion));
        // The project id comes from the engine through an internal call without parameters; the
        // call site is kept in a static and shared by all later forms.
        static const KavexInternalCallSite<KavexString*()> projectId(&gKavexClassSlot<QuarnEngine::Application>, "get_cloudProjectId", 0);
        add(kFieldProjectId, Utf8(projectId()));
        add(kFieldSourceId, std::to_string(MatchmakerIdentity::GetDeviceSourceId()));
        // Operations on an existing match send the token stored for the network, as Base64. The
        // lookup returns a token even for an unknown network, so the result can be used without a
        // null test. Create, join and list send the plain text "0" instead.
        add(kFieldAccessToken, withToken ? Utf8(MatchmakerIdentity::LookUpNetworkAccessToken(networkId)->GetByteString()) : "0");
        add(kFieldDomain, std::to_string(request->domain));
        return form;
    }
    // Values pass through a UTF-8 conversion because names and passwords can hold any character;
    // the field names are the plain constants above.
    static void Add(WebForm* form, const char* name, const std::string& value)
    {
        form->AddField(KavexStringNew(name), CorlibStringFromUTF8(value));
    }

    // Posts the form and starts the reply coroutine; null when refused.
    KavexObject* Post(const char* path, const char* what, WebForm* form, int32_t operation, System::MulticastDelegate* callback)
    {
        std::string base = Utf8(m_BaseUri);
        // All trailing slashes go, since each path begins with its own: "host//" with the join
        // path becomes "host/match/join". An empty or null base leaves just the path.
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        const std::string url = base + path;
        // Logs only the operation and the address. The form with its password and token stays out
        // of the log.
        QuarnEngine::DebugLog(CorlibStringFromUTF8(std::string("MatchmakerClient ") + what + " :" + url));
        QuarnWebRequest* request = QuarnWebRequest::Post(CorlibStringFromUTF8(url), form);
        // Set here because the request is not sent yet; sending happens in the routine's first
        // MoveNext.
        request->SetRequestHeader(KavexStringNew(kHeaderName), KavexStringNew(kHeaderValue));
        auto* routine = NewObject<MatchmakerReplyRoutine>();
        // From here on the routine holds the request and the callback, which are needed after this
        // method has returned.
        Store(&routine->m_Request, request);
        Store(&routine->m_Callback, callback);
        routine->m_Operation = operation;
        // The replacement gets the same client and routine as the engine would, and its result is
        // returned unchanged. It has to call MoveNext itself for anything to be sent.
        if (gCoroutineStarter)
            return gCoroutineStarter(this, routine);
        static const KavexInternalCallSite<KavexObject*(QuarnEngine::KavexBehaviour*, KavexObject*)> start(
            &gKavexClassSlot<QuarnEngine::KavexBehaviour>, "StartCoroutineManaged2", 1);
        return start(this, routine);
    }
    // True means that there is no callback and the operation must stop. It is asked first in each
    // record form, so a refused call builds no form, sends nothing and returns null.
    static bool Refused(System::MulticastDelegate* callback)
    {
        if (callback)
            return false;
        QuarnEngine::DebugLog(KavexStringNew("Match maker request refused: a callback is needed to hear the reply"));
        return true;
    }
    // Logs an error and returns true on the one platform without matches. The argument forms of
    // create and list ask it; join, destroy, drop and listing go ahead there.
    static bool PlatformRefuses()
    {
        if (PYLNModulePlatform() != kPlatformWithoutMatches)
            return false;
        QuarnEngine::DebugLogError(KavexStringNew("Matchmaking is not supported on this platform"));
        return true;
    }

    // ---- The record forms
    KavexObject* CreateMatch(MatchCreateRequest* request, MatchInfoCallback* callback)
    {
        if (Refused(callback))
            return nullptr;
        // No token is sent because the match does not exist yet; the 0 is a network id that goes
        // unread when withToken is false.
        WebForm* form = NewForm(request, false, 0);
        Add(form, kFieldName, Utf8(request->name));
        Add(form, kFieldSize, std::to_string(request->size));
        // Flags travel as the words "True" and "False", not as 1 and 0.
        Add(form, kFieldAdvertise, Word(request->advertise));
        Add(form, kFieldPassword, Utf8(request->password));
        Add(form, kFieldPublicAddress, Utf8(request->publicAddress));
        Add(form, kFieldPrivateAddress, Utf8(request->privateAddress));
        Add(form, kFieldScore, std::to_string(request->eloScore));
        return Post(kCreatePath, "Create", form, kOperationCreate, callback);
    }
    KavexObject* JoinMatch(MatchJoinRequest* request, MatchInfoCallback* callback)
    {
        if (Refused(callback))
            return nullptr;
        // Joining goes without a token as well: the reply brings the one that later calls for this
        // network send. The password of the match goes along instead.
        WebForm* form = NewForm(request, false, 0);
        Add(form, kFieldNetworkId, std::to_string(request->networkId));
        Add(form, kFieldPassword, Utf8(request->password));
        Add(form, kFieldPublicAddress, Utf8(request->publicAddress));
        Add(form, kFieldPrivateAddress, Utf8(request->privateAddress));
        Add(form, kFieldScore, std::to_string(request->eloScore));
        return Post(kJoinPath, "Join", form, kOperationJoin, callback);
    }
    KavexObject* DestroyMatch(MatchDestroyRequest* request, MatchBasicCallback* callback)
    {
        if (Refused(callback))
            return nullptr;
        // Here the network id is used twice, to find the stored token for the form and as a field
        // naming the match. Without an earlier create or join in this process, or a token stored
        // by the script, there is no real token to send.
        WebForm* form = NewForm(request, true, request->networkId);
        Add(form, kFieldNetworkId, std::to_string(request->networkId));
        return Post(kDestroyPath, "Destroy", form, kOperationDestroy, callback);
    }
    KavexObject* DropConnection(MatchDropConnectionRequest* request, MatchBasicCallback* callback)
    {
        if (Refused(callback))
            return nullptr;
        // Works like destroy, with the node id added to say which connection of the match is to be
        // dropped.
        WebForm* form = NewForm(request, true, request->networkId);
        Add(form, kFieldNetworkId, std::to_string(request->networkId));
        Add(form, kFieldNodeId, std::to_string(request->nodeId));
        return Post(kDropPath, "DropConnection", form, kOperationDrop, callback);
    }
    KavexObject* ListMatches(MatchListRequest* request, MatchListCallback* callback)
    {
        if (Refused(callback))
            return nullptr;
        // Listing concerns no single network, so the form has no token; paging, name filter,
        // privacy filter and score are all left to the service to apply.
        WebForm* form = NewForm(request, false, 0);
        Add(form, kFieldPageSize, std::to_string(request->pageSize));
        Add(form, kFieldPageNumber, std::to_string(request->pageNum));
        Add(form, kFieldNameFilter, Utf8(request->nameFilter));
        Add(form, kFieldFilterOutPrivate, Word(request->filterOutPrivateMatches));
        Add(form, kFieldScore, std::to_string(request->eloScore));
        return Post(kListPath, "List", form, kOperationList, callback);
    }
    KavexObject* SetListing(MatchListingRequest* request, MatchBasicCallback* callback)
    {
        if (Refused(callback))
            return nullptr;
        // Needs the stored token like destroy and drop, because it changes a match that already
        // exists.
        WebForm* form = NewForm(request, true, request->networkId);
        Add(form, kFieldNetworkId, std::to_string(request->networkId));
        Add(form, kFieldListed, Word(request->isListed));
        return Post(kListingPath, "SetListing", form, kOperationListing, callback);
    }

    // ---- The argument forms
    KavexObject* CreateMatchWithArguments(KavexString* name, uint32_t size, bool advertise, KavexString* password, KavexString* publicAddress,
                                          KavexString* privateAddress, int32_t score, int32_t domain, MatchInfoCallback* callback)
    {
        // This comes before the callback test in CreateMatch, so on the refused platform the
        // platform error is what gets logged, even when the callback is null too.
        if (PlatformRefuses())
            return nullptr;
        // The argument forms only fill a record and pass it on, which leaves the callback check,
        // the form and the sending in one place for both ways of calling.
        auto* request = NewObject<MatchCreateRequest>();
        Store(&request->name, name);
        request->size = size;
        request->advertise = advertise;
        Store(&request->password, password);
        Store(&request->publicAddress, publicAddress);
        Store(&request->privateAddress, privateAddress);
        request->eloScore = score;
        request->domain = domain;
        return CreateMatch(request, callback);
    }
    KavexObject* JoinMatchWithArguments(uint64_t networkId, KavexString* password, KavexString* publicAddress, KavexString* privateAddress,
                                        int32_t score, int32_t domain, MatchInfoCallback* callback)
    {
        // NewObject runs no constructor, so the members that are not assigned here, such as the
        // record's own token text, keep the values of a fresh object.
        auto* request = NewObject<MatchJoinRequest>();
        request->networkId = networkId;
        Store(&request->password, password);
        Store(&request->publicAddress, publicAddress);
        Store(&request->privateAddress, privateAddress);
        request->eloScore = score;
        request->domain = domain;
        return JoinMatch(request, callback);
    }
    KavexObject* DestroyMatchWithArguments(uint64_t networkId, int32_t domain, MatchBasicCallback* callback)
    {
        // There is no password or token parameter: the token is looked up by networkId when the
        // form is built.
        auto* request = NewObject<MatchDestroyRequest>();
        request->networkId = networkId;
        request->domain = domain;
        return DestroyMatch(request, callback);
    }
    KavexObject* DropConnectionWithArguments(uint64_t networkId, uint16_t nodeId, int32_t domain, MatchBasicCallback* callback)
    {
        auto* request = NewObject<MatchDropConnectionRequest>();
        request->networkId = networkId;
        // Node ids have 16 bits, unlike the 64-bit network ids beside them; both are written into
        // the form as decimal text.
        request->nodeId = nodeId;
        request->domain = domain;
        return DropConnection(request, callback);
    }
    KavexObject* ListMatchesWithArguments(int32_t pageNumber, int32_t pageSize, KavexString* nameFilter, bool filterOutPrivate, int32_t score,
                                          int32_t domain, MatchListCallback* callback)
    {
        if (PlatformRefuses())
            return nullptr;
        auto* request = NewObject<MatchListRequest>();
        // The parameters come as page number, then page size. Both are int32_t, so swapping them
        // in a call would compile without a warning.
        request->pageNum = pageNumber;
        request->pageSize = pageSize;
        Store(&request->nameFilter, nameFilter);
        request->filterOutPrivateMatches = filterOutPrivate;
        request->eloScore = score;
        request->domain = domain;
        return ListMatches(request, callback);
    }
    KavexObject* SetListingWithArguments(uint64_t networkId, bool listed, int32_t domain, MatchBasicCallback* callback)
    {
        // Only the listing flag travels; the other properties of the match cannot be changed
        // through this operation.
        auto* request = NewObject<MatchListingRequest>();
        request->networkId = networkId;
        request->isListed = listed;
        request->domain = domain;
        return SetListing(request, callback);
    }
};

struct ResponseMembers : MatchmakerResponse
{
    // Does nothing, but must exist: MatchmakerReadReply runs the managed constructor of each reply
    // class, and the classes without lists are registered with this one.
    void ctor() {}
};

// The text form of a record for logs: "[Type]-field:value,...", the fields
// of its bases first; secrets show only whether they are set, lists and
// maps only their counts.
struct RecordText : KavexObject
{
    // Goes up to the parent before printing its own fields, which puts the base's fields first,
    // and ends at KavexObject. A basic reply, for example, reads
    // "[MatchmakerBasicResponse]-success:True,extendedInfo:null".
    static void AppendFields(std::string& text, KavexObject* record, KavexClass* klass)
    {
        if (!klass || klass == gKavexClassSlot<KavexObject>)
            return;
        AppendFields(text, record, KavexClassGetParent(klass));
        void* iterator = nullptr;
        while (KavexField* field = KavexClassGetFields(klass, &iterator))
        {
            // Static fields have no storage inside the record, so an offset from the record would
            // point at the wrong place.
            if (KavexFieldGetFlags(field) & kKavexFieldStatic)
                continue;
            const std::string name = KavexFieldGetName(field);
            // The offset counts from the start of the object itself, header included, and not from
            // its first field.
            const char* value = reinterpret_cast<const char*>(record) + KavexFieldGetOffset(field);
            // No comma directly after the opening dash. Reading the last character is fine because
            // ToString has already put "[Type]-" into the text.
            if (text.back() != '-')
                text += ",";
            text += name + ":" + ValueText(name, KavexTypeGetKind(KavexFieldGetType(field)), value);
        }
    }
    static std::string ValueText(const std::string& name, int32_t kind, const char* value)
    {
        // The argument only selects the type. Copying the bytes with memcpy avoids reading the
        // field through a pointer of an unrelated type.
        const auto read = [value](auto sample) {
            decltype(sample) result;
            memcpy(&result, value, sizeof(result));
            return result;
        };
        switch (kind)
        {
            case kKavexTypeBoolean: return read(bool()) ? "True" : "False";
            case kKavexTypeU2: return std::to_string(read(uint16_t()));
            case kKavexTypeI4: return std::to_string(read(int32_t()));
            case kKavexTypeU4: return std::to_string(read(uint32_t()));
            case kKavexTypeU8: return std::to_string(read(uint64_t()));
            default: break;
        }
        // All kinds not handled above are read as an object reference. A record that gets a field
        // of another value type, such as a float, needs its own case in the switch first, or its
        // bytes would be taken for a pointer.
        KavexObject* object = read(static_cast<KavexObject*>(nullptr));
        // The match is by part of the name and by case: "accessToken" also covers
        // accessTokenString. A new secret field with neither word in its name would be printed in
        // full, so it has to be added here.
        const bool secret = name.find("password") != std::string::npos || name.find("accessToken") != std::string::npos;
        if (kind == kKavexTypeString)
        {
            // Null and zero length both read as "empty". Neither the text nor its length gets into
            // the log.
            if (secret)
                return object && static_cast<KavexString*>(object)->m_Length > 0 ? "set" : "empty";
            return object ? Utf8(static_cast<KavexString*>(object)) : "null";
        }
        if (!object)
            return "null";
        const std::string type = KavexClassGetName(KavexObjectGetClass(object));
        // Only the size is read, so the cast to a list of plain objects works for lists of any
        // record class. A list with three matches prints as "[3]".
        if (type == "List`1")
            return "[" + std::to_string(static_cast<ListOf<KavexObject*>*>(object)->m_Size) + "]";
        if (type == "Dictionary`2")
            return "{" + std::to_string(static_cast<System::Collections::Generic::Dictionary<KavexObject*, KavexObject*>*>(object)->m_Count) + "}";
        // Reached by objects that are neither text nor collection. A MatchAccessToken in a field
        // named accessToken shows as "set"; another object shows its class name.
        return secret ? "set" : type;
    }
    KavexString* ToString()
    {
        // The name comes from the object's runtime class, so this one function, registered on base
        // classes, prints the right name and fields for the classes derived from them.
        std::string text = std::string("[") + KavexClassGetName(KavexObjectGetClass(this)) + "]-";
        AppendFields(text, this, KavexObjectGetClass(this));
        return CorlibStringFromUTF8(text);
    }
};
struct ListResponseMembers : MatchListResponse
{
    // The list exists before the JSON is read, so a reply that names no matches leaves an empty
    // list behind.
    void ctor() { Store(&matches, NewObject<ListOf<MatchListEntry*>>()); }
};
struct ListEntryMembers : MatchListEntry
{
    // Does for the addresses of one entry what the constructor above does for the matches.
    // SummariesFrom also accepts a null list here.
    void ctor() { Store(&directConnectInfos, NewObject<ListOf<MatchDirectAddress*>>()); }
};
struct TokenMembers : MatchAccessToken
{
    // A token owns an array of exactly kSize bytes from the start. LookUpNetworkAccessToken copies
    // straight into it and relies on that.
    void ctor() { Store(&array, static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, kSize))); }
    void ctorText(KavexString* text)
    {
        // The array is made before the text is looked at, so each way out of this constructor
        // leaves a usable token.
        ctor();
        if (!text)
            return;
        const std::string utf8 = CorlibStringToUTF8(text);
        // Decoding goes into a local buffer first, so a decode that fails halfway leaves the
        // token's array untouched.
        uint8_t bytes[kSize];
        // Any other size, or text that is no Base64, leaves the zero token.
        if (Base64DecodedSizeIs(utf8, kSize) && Base64Decode(utf8.data(), utf8.size(), bytes, sizeof(bytes)) == size_t(kSize))
            memcpy(array->Data(), bytes, sizeof(bytes));
    }
    // Decodes without an output buffer, just to compare the resulting length. Text that is too
    // long or too short is turned away before any bytes are written.
    static bool Base64DecodedSizeIs(const std::string& text, size_t size) { return Base64Decode(text.data(), text.size(), nullptr, 0) == size; }
};
} // namespace

namespace QuarnEngine::Networking
{
// The constructor is called by hand because NewObject only allocates; without the call the array
// would be null.
MatchAccessToken* MatchAccessToken::New()
{
    MatchAccessToken* token = NewObject<MatchAccessToken>();
    static_cast<TokenMembers*>(token)->ctor();
    return token;
}

MatchAccessToken* MatchAccessToken::New(KavexString* text)
{
    MatchAccessToken* token = NewObject<MatchAccessToken>();
    static_cast<TokenMembers*>(token)->ctorText(text);
    return token;
}

// The reverse of New(text): passing the result back to New gives a token with the same bytes.
KavexString* MatchAccessToken::GetByteString()
{
    return System::Convert::ToBase64String(array);
}

// Derives the id from the managed hash code of the device identifier, so it is the same for as
// long as that identifier and the hash function stay the same. Different devices can share an id,
// since the hash has only 32 bits.
uint64_t MatchmakerIdentity::GetDeviceSourceId()
{
    KavexString* identifier = QuarnEngine::SystemInfo::get_deviceUniqueIdentifier();
    // Looked up once and kept. GetHashCode runs through the runtime because it is a managed method
    // of the string class.
    static KavexMethod* hash = FindMethod(gKavexClassSlot<KavexString>, "GetHashCode", 0);
    KavexObject* exception = nullptr;
    KavexObject* boxed = KavexRuntimeInvoke(hash, identifier, nullptr, &exception);
    // The runtime hands a managed exception back through the pointer instead of raising it, so it
    // is raised again here before the result is used.
    if (exception)
        KavexRaiseException(exception);
    const int32_t value = boxed ? *static_cast<const int32_t*>(KavexObjectUnbox(boxed)) : 0;
    // Widened with its sign before it becomes unsigned, so a negative hash fills the upper half
    // with ones: -2 becomes 18446744073709551614, not 4294967294.
    return uint64_t(int64_t(value));
}

void MatchmakerIdentity::StoreNetworkAccessToken(uint64_t networkId, MatchAccessToken* token)
{
    std::array<uint8_t, MatchAccessToken::kSize> bytes = {};
    // A null token, or an array of another length, does not stop the store: the entry is written
    // with zero bytes and replaces what was kept for the network before.
    if (token && token->array && token->array->Length() == bytes.size())
        memcpy(bytes.data(), token->array->Data(), bytes.size());
    Tokens()[networkId] = bytes;
}

// Returns a new token each time and never null. Changing the returned bytes does not change the
// stored ones; only StoreNetworkAccessToken does that.
MatchAccessToken* MatchmakerIdentity::LookUpNetworkAccessToken(uint64_t networkId)
{
    MatchAccessToken* token = MatchAccessToken::New();
    const auto found = Tokens().find(networkId);
    if (found != Tokens().end())
        memcpy(token->array->Data(), found->second.data(), found->second.size());
    return token;
}

void MatchmakerResponse::SetFailure(const char* text)
{
    success = false;
    // Appends to what the record already holds, so a message from the service stays in front of
    // the local one. Null counts as empty.
    KavexGCWriteBarrier(&extendedInfo, CorlibStringFromUTF8(Utf8(extendedInfo) + text));
}

// Makes the reply record for the operation and fills it from the JSON body. It never returns null:
// a body that cannot be read gives a record marked as failed, which is what HandleReply then
// passes on.
MatchmakerResponse* MatchmakerReadReply(int32_t operation, KavexString* body)
{
    auto* reply = static_cast<MatchmakerResponse*>(KavexObjectNew(ReplyClass(operation)));
    KavexObject* constructed = nullptr;
    // Runs the managed constructor, which creates the list of a list reply. The JSON is read into
    // the finished object afterwards, so the order matters.
    KavexRuntimeObjectInit(reply, &constructed);
    if (constructed)
        KavexRaiseException(constructed);
    if (!body)
        return reply;
    void* arguments[] = {body, reply};
    KavexObject* exception = nullptr;
    // Called through the runtime and not as a C++ function, so that an exception from the reader
    // arrives in the variable and can be examined. The null stands for the instance, as the method
    // is static.
    KavexRuntimeInvoke(FindMethod(gKavexClassSlot<QuarnEngine::JsonUtility>, "FromJsonOverwrite", 2), nullptr, arguments, &exception);
    // An ArgumentException, or a class derived from it, counts as an unreadable reply and becomes
    // part of the record. Other exceptions are not about the body and go on to the caller.
    if (exception && !KavexClassIsSubclassOf(KavexObjectGetClass(exception), gKavexClassSlot<System::ArgumentException>, false))
        KavexRaiseException(exception);
    if (exception)
        reply->SetFailure(("Failed to read the matchmaker reply: " + Utf8(static_cast<KavexException*>(exception)->m_Message)).c_str());
    return reply;
}

// Builds what the callback gets as its last argument. The success flag is not looked at, so a
// failed create or join still gives a MatchConnectionInfo; scripts must check success and not test
// the result for null.
KavexObject* MatchmakerReplyResult(int32_t operation, MatchmakerResponse* reply)
{
    switch (operation)
    {
        case kOperationCreate:
        // Create falls through to join: both reply classes can be treated as MatchCreateResponse.
        case kOperationJoin: return ConnectionInfoFrom(static_cast<MatchCreateResponse*>(reply));
        case kOperationList: return SummariesFrom(static_cast<MatchListResponse*>(reply));
        default: return nullptr;
    }
}

void MatchmakerSetCoroutineStarterForTests(MatchmakerCoroutineStarter starter)
{
    // Passing null brings back the engine's own coroutine start.
    gCoroutineStarter = starter;
}
} // namespace QuarnEngine::Networking

// ---- Registration

#define QUARN_MATCH_LIST(Type)                                                                       \
    KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", ListOf<Type*>, KavexObject)       \
        System::Collections::Generic::DescribeList(kx);                                             \
        kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();                        \
    KX_END()
// Each record list needs a class of its own, because NewObject takes the class from the slot of
// the exact list type. All carry the name "List`1", which is what the text form looks for to print
// a count.
QUARN_MATCH_LIST(MatchListEntry)
QUARN_MATCH_LIST(MatchDirectAddress)
QUARN_MATCH_LIST(MatchSummary)
QUARN_MATCH_LIST(MatchDirectAddressSummary)
#undef QUARN_MATCH_LIST

#define QUARN_MATCH_FIELD(name) kx.Field(#name, &Self::name, kKavexFieldPublic);

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchAccessToken", MatchAccessToken, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("array", &Self::array, kKavexFieldPrivate);
    // Both constructors have the managed name ".ctor" and differ in the text parameter. The C++
    // New functions call the same two, so tokens made by scripts and by native code start out
    // alike.
    kx.Method<&TokenMembers::ctor>(".ctor");
    kx.Method<&TokenMembers::ctorText>(".ctor");
    kx.Method<&Self::GetByteString>("GetByteString");
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchmakerIdentity", MatchmakerIdentity, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    kx.StaticMethod<&Self::GetDeviceSourceId>("GetDeviceSourceId");
    // Scripts can store a token themselves, for example one kept from an earlier run, and the
    // operations on that network will then send it.
    kx.StaticMethod<&Self::StoreNetworkAccessToken>("StoreNetworkAccessToken");
    kx.StaticMethod<&Self::LookUpNetworkAccessToken>("LookUpNetworkAccessToken");
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchmakerRequest", MatchmakerRequest, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    // Registered on the abstract base, so the request classes below inherit the text form and need
    // no entry of their own.
    kx.Method<&RecordText::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    // The macro registers each field under its C++ name. The text form prints that name and
    // decides by it what is secret, so renaming accessTokenString or password has to take
    // ValueText into account.
    QUARN_MATCH_FIELD(sourceId)
    QUARN_MATCH_FIELD(projectId)
    QUARN_MATCH_FIELD(accessTokenString)
    QUARN_MATCH_FIELD(domain)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchCreateRequest", MatchCreateRequest, MatchmakerRequest)
    kx.Flags(kKavexClassPublic);
    QUARN_MATCH_FIELD(name)
    QUARN_MATCH_FIELD(size)
    QUARN_MATCH_FIELD(publicAddress)
    QUARN_MATCH_FIELD(privateAddress)
    QUARN_MATCH_FIELD(eloScore)
    QUARN_MATCH_FIELD(advertise)
    QUARN_MATCH_FIELD(password)
    QUARN_MATCH_FIELD(matchAttributes)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchJoinRequest", MatchJoinRequest, MatchmakerRequest)
    kx.Flags(kKavexClassPublic);
    QUARN_MATCH_FIELD(networkId)
    QUARN_MATCH_FIELD(publicAddress)
    QUARN_MATCH_FIELD(privateAddress)
    QUARN_MATCH_FIELD(eloScore)
    QUARN_MATCH_FIELD(password)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchDestroyRequest", MatchDestroyRequest, MatchmakerRequest)
    kx.Flags(kKavexClassPublic);
    QUARN_MATCH_FIELD(networkId)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchDropConnectionRequest", MatchDropConnectionRequest, MatchmakerRequest)
    kx.Flags(kKavexClassPublic);
    QUARN_MATCH_FIELD(networkId)
    QUARN_MATCH_FIELD(nodeId)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchListRequest", MatchListRequest, MatchmakerRequest)
    kx.Flags(kKavexClassPublic);
    QUARN_MATCH_FIELD(pageSize)
    QUARN_MATCH_FIELD(pageNum)
    QUARN_MATCH_FIELD(nameFilter)
    QUARN_MATCH_FIELD(filterOutPrivateMatches)
    QUARN_MATCH_FIELD(eloScore)
    QUARN_MATCH_FIELD(matchAttributeFilterLessThan)
    QUARN_MATCH_FIELD(matchAttributeFilterEqualTo)
    QUARN_MATCH_FIELD(matchAttributeFilterGreaterThan)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchListingRequest", MatchListingRequest, MatchmakerRequest)
    kx.Flags(kKavexClassPublic);
    QUARN_MATCH_FIELD(networkId)
    QUARN_MATCH_FIELD(isListed)
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchmakerResponse", MatchmakerResponse, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    // The replies that derive from this class share the text form, which starts with success and
    // extendedInfo because base fields are printed first.
    kx.Method<&RecordText::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    QUARN_MATCH_FIELD(success)
    QUARN_MATCH_FIELD(extendedInfo)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchmakerBasicResponse", MatchmakerBasicResponse, MatchmakerResponse)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Method<&ResponseMembers::ctor>(".ctor");
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchCreateResponse", MatchCreateResponse, MatchmakerResponse)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    QUARN_MATCH_FIELD(address)
    QUARN_MATCH_FIELD(port)
    QUARN_MATCH_FIELD(domain)
    QUARN_MATCH_FIELD(networkId)
    QUARN_MATCH_FIELD(accessTokenString)
    QUARN_MATCH_FIELD(nodeId)
    QUARN_MATCH_FIELD(usingRelay)
    kx.Method<&ResponseMembers::ctor>(".ctor");
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchJoinResponse", MatchJoinResponse, MatchCreateResponse)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // Adds no fields to the create reply. This base class is what makes the casts to
    // MatchCreateResponse in HandleReply and MatchmakerReplyResult valid for joins.
    kx.Method<&ResponseMembers::ctor>(".ctor");
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchDropConnectionResponse", MatchDropConnectionResponse, MatchmakerResponse)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    QUARN_MATCH_FIELD(networkId)
    kx.Method<&ResponseMembers::ctor>(".ctor");
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchDirectAddress", MatchDirectAddress, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // An address is a plain object and not a reply, so it has to register the text form itself;
    // the entry and summary classes below do the same.
    kx.Method<&RecordText::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    QUARN_MATCH_FIELD(nodeId)
    QUARN_MATCH_FIELD(publicAddress)
    QUARN_MATCH_FIELD(privateAddress)
    QUARN_MATCH_FIELD(hostPriority)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchListEntry", MatchListEntry, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Method<&RecordText::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    QUARN_MATCH_FIELD(networkId)
    QUARN_MATCH_FIELD(name)
    QUARN_MATCH_FIELD(averageEloScore)
    QUARN_MATCH_FIELD(maxSize)
    QUARN_MATCH_FIELD(currentSize)
    QUARN_MATCH_FIELD(isPrivate)
    kx.Field("matchAttributes", &Self::matchAttributes, kKavexFieldPrivate);
    QUARN_MATCH_FIELD(hostNodeId)
    QUARN_MATCH_FIELD(directConnectInfos)
    kx.Method<&ListEntryMembers::ctor>(".ctor");
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchListResponse", MatchListResponse, MatchmakerResponse)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    QUARN_MATCH_FIELD(matches)
    kx.Method<&ListResponseMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchConnectionInfo", MatchConnectionInfo, KavexObject)
    kx.Flags(kKavexClassPublic);
    // Here the token is an object and not a text. Its field name still contains "accessToken", so
    // the text form shows only "set" or "null".
    kx.Method<&RecordText::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    QUARN_MATCH_FIELD(address)
    QUARN_MATCH_FIELD(port)
    QUARN_MATCH_FIELD(domain)
    QUARN_MATCH_FIELD(networkId)
    QUARN_MATCH_FIELD(accessToken)
    QUARN_MATCH_FIELD(nodeId)
    QUARN_MATCH_FIELD(usingRelay)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchDirectAddressSummary", MatchDirectAddressSummary, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Method<&RecordText::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    QUARN_MATCH_FIELD(nodeId)
    QUARN_MATCH_FIELD(publicAddress)
    QUARN_MATCH_FIELD(privateAddress)
    QUARN_MATCH_FIELD(hostPriority)
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchSummary", MatchSummary, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Method<&RecordText::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    QUARN_MATCH_FIELD(networkId)
    QUARN_MATCH_FIELD(hostNodeId)
    QUARN_MATCH_FIELD(name)
    QUARN_MATCH_FIELD(averageEloScore)
    QUARN_MATCH_FIELD(maxSize)
    QUARN_MATCH_FIELD(currentSize)
    QUARN_MATCH_FIELD(isPrivate)
    QUARN_MATCH_FIELD(matchAttributes)
    QUARN_MATCH_FIELD(directConnectInfos)
KX_END()
#undef QUARN_MATCH_FIELD

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchInfoCallback", MatchInfoCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
// The three callback classes register no Invoke of their own; HandleReply runs them through
// CorlibDelegateInvoke with the same three-entry argument array.
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchListCallback", MatchListCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchBasicCallback", MatchBasicCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchmakerReplyRoutine", MatchmakerReplyRoutine, KavexObject)
    kx.Flags(kKavexClassSealed);
    // The coroutine start takes the routine as an enumerator, so MoveNext, get_Current and Reset
    // are registered as virtual methods that can be reached through that interface.
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Request", &Self::m_Request, kKavexFieldPrivate);
    kx.Field("m_Callback", &Self::m_Callback, kKavexFieldPrivate);
    kx.Field("m_Current", &Self::m_Current, kKavexFieldPrivate);
    kx.Field("m_Operation", &Self::m_Operation, kKavexFieldPrivate);
    kx.Field("m_Step", &Self::m_Step, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kPYLNModuleImage, "QuarnEngine.Networking", "MatchmakerClient", MatchmakerClient, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    using M = MatchmakerClientMembers;
    kx.Field("m_BaseUri", &Self::m_BaseUri, kKavexFieldPrivate);
    kx.Method<&M::ctor>(".ctor");
    kx.Method<&M::get_baseUri>("get_baseUri");
    kx.Method<&M::set_baseUri>("set_baseUri");
    // Both forms of an operation share one managed name and are told apart by their parameters:
    // nine for the argument form of create, two for the record form. The other operations follow
    // the same pattern.
    kx.Method<&M::CreateMatchWithArguments>("RequestMatchCreate");
    kx.Method<&M::CreateMatch>("RequestMatchCreate");
    kx.Method<&M::JoinMatchWithArguments>("RequestMatchJoin");
    kx.Method<&M::JoinMatch>("RequestMatchJoin");
    kx.Method<&M::DestroyMatchWithArguments>("RequestMatchDestroy");
    kx.Method<&M::DestroyMatch>("RequestMatchDestroy");
    kx.Method<&M::DropConnectionWithArguments>("DropMatchConnection");
    kx.Method<&M::DropConnection>("DropMatchConnection");
    // This argument form has seven parameters and the record form two. A lookup by name and count,
    // such as FindMethod does, still finds the right one as long as the counts differ.
    kx.Method<&M::ListMatchesWithArguments>("RequestMatchList");
    kx.Method<&M::ListMatches>("RequestMatchList");
    kx.Method<&M::SetListingWithArguments>("SetMatchListed");
    kx.Method<&M::SetListing>("SetMatchListed");
KX_END()
