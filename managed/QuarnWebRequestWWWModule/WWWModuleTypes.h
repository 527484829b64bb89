#pragma once
// The WWW module ("QuarnEngine.QuarnWebRequestWWWModule.dll"): one web
// request wrapped as an object a coroutine waits on, with text-first accessors.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"

inline constexpr const char kWWWModuleImage[] = "QuarnEngine.QuarnWebRequestWWWModule.dll";

namespace QuarnEngine
{
struct WWW : CustomYieldInstruction
{
    Networking::QuarnWebRequest* m_Request;

    // new WWW (url): a GET sent at once.
    static WWW* New(KavexString* url);

    KavexString* get_url();
    bool get_isDone();
    bool get_keepWaiting();
    // Null until done and for a success; the request's error for a network
    // failure; "CODE STATUS" for a response code of 400 or more.
    KavexString* get_error();
    // "" while a remote request runs (logged as an error; a file request is
    // awaited) and for a network failure; else the body as text.
    KavexString* get_text();
    void Dispose();
};
} // namespace QuarnEngine
