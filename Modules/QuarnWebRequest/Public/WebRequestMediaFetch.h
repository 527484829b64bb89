#pragma once
// The media layer's remote fetcher: an http or https video is downloaded
// whole, through a web request of its own, into the file the media layer
// made for it. The module installs it at start-up.
#include <functional>
#include <string>

// A GET of the URL whose body goes into the file at the path. True once the
// request ended without an error; false with the reason on a network error,
// an HTTP error status, a failed write or once `cancelled` holds (the
// request is aborted then). Blocks the calling thread, which must not be the
// main thread.
bool FetchURLToFile(const std::string& url, const std::string& path, const std::function<bool()>& cancelled, std::string& error);
