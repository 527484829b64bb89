#pragma once
// The media layer's remote fetcher: an http or https video is downloaded
// whole, through a web request of its own, into the file the media layer
// made for it. The module installs it at start-up.
#include <cstdint>
#include <functional>
#include <string>
#include "Platform/Media/MediaRemoteFetch.h"

// The largest remote clip a request takes, a video's local copy or an audio
// clip's download: a body that grows past it is stopped with a clear error.
constexpr uint64_t kDefaultRemoteClipSizeLimit = uint64_t(1) << 30;
// Any thread; tests lower it.
void SetRemoteClipSizeLimit(uint64_t bytes);
uint64_t GetRemoteClipSizeLimit();

// A GET of the URL whose body goes into the file at the path. Fetched once
// the request ended without an error; refused, with the reason, for a body
// past the remote clip size limit; failed, with the reason, on a network
// error, an HTTP error status, a failed write or once `cancelled` holds (the
// request is aborted then). Blocks the calling thread, which must not be the
// main thread.
MediaFetchResult FetchURLToFile(const std::string& url, const std::string& path, const std::function<bool()>& cancelled,
                                std::string& error);
