#pragma once
// The media layer reads no network itself. An http or https asset is read
// from a local copy: the engine installs a fetcher (its web requests) that
// writes the whole resource into a temporary file before the asset opens it,
// and the asset removes that file when it goes. Without a fetcher such an
// asset fails to open.
#include <functional>
#include <string>

// How a fetch ended: the whole resource written; failed (another fetch may
// fare better); or refused as the resource stands (past the size limit), so
// that fetching it again ends the same.
enum class MediaFetchResult
{
    kFetched,
    kFailed,
    kRefused,
};

// Writes the resource at the URL into the (empty) file at the path; on a
// failure or a refusal with the reason, the file then left for the caller to
// remove. Runs on the asset's loading thread, polls `cancelled` and gives up
// once it holds.
using MediaRemoteFetcher = MediaFetchResult (*)(const std::string& url, const std::string& path,
                                                const std::function<bool()>& cancelled, std::string& error);

// Any thread; null removes it.
void SetMediaRemoteFetcher(MediaRemoteFetcher fetcher);
MediaRemoteFetcher GetMediaRemoteFetcher();

// Where local copies go; empty (the default): the system's temporary folder.
void SetMediaTemporaryFolder(const std::string& folder);
std::string GetMediaTemporaryFolder();
// Names of local copies begin with this.
constexpr const char kMediaLocalCopyPrefix[] = "quarn-media-";
