#pragma once
// The managed classes of the web request module
// ("QuarnEngine.QuarnWebRequestModule.dll"): thin owners of the engine's
// requests and handlers (each starts with the native handle, zero for none),
// the URL normalisation every script-set URL goes through, and web forms.
#include <cstdint>
#include <string>
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibEncoding.h"
#include "Platform/Kavex/KavexObject.h"

inline constexpr const char kQuarnWebRequestModuleImage[] = "QuarnEngine.QuarnWebRequestModule.dll";

namespace QuarnEngine::Networking
{
using ByteArray = KavexArrayOf<uint8_t>;

struct DownloadHandler : KavexObject
{
    void* m_Ptr;

    // The reply body as text, decoded by the charset of its content type.
    KavexString* get_text();
    // The virtual GetData: null for the base class, the body's bytes for a buffer.
    ByteArray* GetData();
    KavexString* GetContentType();
    void Dispose();
};
struct DownloadHandlerBuffer : DownloadHandler
{
    static DownloadHandlerBuffer* New();
};

struct UploadHandler : KavexObject
{
    void* m_Ptr;

    void set_contentType(KavexString* contentType);
    void Dispose();
};
struct UploadHandlerRaw : UploadHandler
{
    // A non-null empty array raises System.ArgumentException; null sends no bytes.
    static UploadHandlerRaw* New(ByteArray* data);
};

struct CertificateHandler : KavexObject
{
    void* m_Ptr;

    void Dispose();
};

struct WebForm;
struct QuarnWebRequest;

struct QuarnWebRequestAsyncOperation : QuarnEngine::AsyncOperation
{
    QuarnWebRequest* m_webRequest;
};

enum QuarnWebRequestMethod : int32_t
{
};
enum QuarnWebRequestError : int32_t
{
};

struct QuarnWebRequest : KavexObject
{
    void* m_Ptr;
    DownloadHandler* m_DownloadHandler;
    UploadHandler* m_UploadHandler;
    CertificateHandler* m_CertificateHandler;
    KavexObject* m_Uri;
    bool m_OwnsCertificateHandler;
    bool m_OwnsDownloadHandler;
    bool m_OwnsUploadHandler;

    // new QuarnWebRequest (url, method) and (url, method, download, upload).
    static QuarnWebRequest* New(KavexString* url, KavexString* method);
    static QuarnWebRequest* New(KavexString* url, KavexString* method, DownloadHandler* download, UploadHandler* upload);
    static QuarnWebRequest* Get(KavexString* url);
    static QuarnWebRequest* Post(KavexString* url, WebForm* form);

    KavexString* get_url();
    void set_url(KavexString* url);
    void set_method(KavexString* method);
    KavexString* get_error();
    void set_chunked(bool chunked);
    DownloadHandler* get_downloadHandler() { return m_DownloadHandler; }
    void set_downloadHandler(DownloadHandler* handler);
    UploadHandler* get_uploadHandler() { return m_UploadHandler; }
    void set_uploadHandler(UploadHandler* handler);
    int64_t get_responseCode();
    bool get_isModifiable();
    bool get_isDone();
    bool get_isNetworkError();
    bool get_isHttpError();
    void SetRequestHeader(KavexString* name, KavexString* value);
    QuarnWebRequestAsyncOperation* Send();
    void Abort();
    void Dispose();

    static KavexString* GetHTTPStatusString(int64_t status);
};

// Named text fields turned into an URL-encoded body and its headers.
struct WebForm : KavexObject
{
    System::Collections::Generic::List<KavexObject*>* formData;
    System::Collections::Generic::List<KavexString*>* fieldNames;
    System::Collections::Generic::List<KavexString*>* fileNames;
    System::Collections::Generic::List<KavexString*>* types;
    ByteArray* boundary;
    bool containsFiles;

    static WebForm* New();
    void AddField(KavexString* name, KavexString* value);
    void AddField(KavexString* name, KavexString* value, System::Text::Encoding* encoding);
    void AddField(KavexString* name, int32_t value);
    // Header name -> value (strings).
    System::Collections::Generic::Dictionary<KavexString*, KavexObject*>* get_headers();
    ByteArray* get_data();
};

// The byte-level encodings of forms and URLs.
struct FormTranscoder : KavexObject
{
    static ByteArray* URLEncode(ByteArray* input);
    static ByteArray* URLDecode(ByteArray* input);
};
} // namespace QuarnEngine::Networking

// The text work behind the managed classes, on UTF-8 text and bytes, for the
// classes above and the tests and fuzz targets.
namespace WebRequestText
{
// The module's base for URLs that name no host.
inline constexpr const char kLocalBaseUrl[] = "http://localhost/";

// Whether the text looks like a host name (with a port, path or query)
// written without a scheme: "example.org/a", "localhost:8080".
bool LooksLikeHost(const std::string& text);
// NormalizeUrl: "" for "", else the URL a script's text stands for; false
// with the parser's message when it is no URL.
bool NormalizeUrl(const std::string& target, const std::string& localUrl, std::string& out, std::string& error);
// RedirectTo: the location resolved against the URL it answered.
bool RedirectTo(const std::string& base, const std::string& target, std::string& out, std::string& error);

// The form encoder: a space becomes the space bytes, bytes outside 32..126
// and the forbidden ones become the escape byte and two hex digits.
std::string Encode(const std::string& input, char escape, const std::string& space, const std::string& forbidden, bool upperCase);
// The decoder: the space bytes become a space, the escape byte and two hex
// digits one byte (a non-hex digit gives '?'); an escape with fewer than two
// bytes after it is copied.
std::string Decode(const std::string& input, char escape, const std::string& space);
std::string URLEncode(const std::string& input);
std::string URLDecode(const std::string& input);
} // namespace WebRequestText
