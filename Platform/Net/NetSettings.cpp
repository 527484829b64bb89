/*
 * Keeps one process-wide path behind a mutex; the getter returns a copy, so a later change leaves
 * the caller's string alone.
 */
#include "Platform/Net/NetSettings.h"
#include <mutex>

namespace
{
std::mutex gSettingsMutex;
std::string& CABundlePath()
{
    static std::string path = "/etc/ssl/certs/ca-certificates.crt";
    return path;
}
} // namespace

namespace Net
{
std::string GetCABundlePath()
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return CABundlePath();
}

void SetCABundlePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    CABundlePath() = path;
}
} // namespace Net
