#include "Platform/Media/MediaRemoteFetch.h"
#include <atomic>
#include <filesystem>
#include <mutex>

namespace
{
std::atomic<MediaRemoteFetcher> gFetcher{nullptr};
std::mutex gFolderLock;
std::string gFolder;
} // namespace

void SetMediaRemoteFetcher(MediaRemoteFetcher fetcher)
{
    gFetcher.store(fetcher, std::memory_order_release);
}

MediaRemoteFetcher GetMediaRemoteFetcher()
{
    return gFetcher.load(std::memory_order_acquire);
}

void SetMediaTemporaryFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gFolderLock);
    gFolder = folder;
}

std::string GetMediaTemporaryFolder()
{
    {
        std::lock_guard<std::mutex> lock(gFolderLock);
        if (!gFolder.empty())
            return gFolder;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}
