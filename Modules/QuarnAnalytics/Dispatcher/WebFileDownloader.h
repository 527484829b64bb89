#pragma once
// A file download over a REST client of its own: the client's answer goes
// into the file, and the downloader keeps what its user needs afterwards
// (the answer's ETag, whether it changed, the file name and the body sent).
#include "Modules/QuarnAnalytics/Dispatcher/RestDownloader.h"
#include "Runtime/Containers/CoreString.h"

namespace QuarnEngine::Analytics
{
template <class Client, class HeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() = default;

    // Keeps the path as the file name too.
    bool SetFilePath(const core::string& path) override
    {
        m_FileName = path;
        return RestFileDownloader::SetFilePath(path);
    }

    Client& GetClient() { return m_Client; }
    const core::string& GetETag() const { return m_ETag; }
    void SetETag(const core::string& eTag) { m_ETag = eTag; }
    bool IsChanged() const { return m_Changed; }
    void SetChanged(bool changed) { m_Changed = changed; }
    const core::string& GetFileName() const { return m_FileName; }
    void SetFileName(const core::string& name) { m_FileName = name; }
    const core::string& GetBody() const { return m_Body; }
    void SetBody(const core::string& body) { m_Body = body; }

private:
    Client m_Client;
    core::string m_ETag;
    bool m_Changed = false;
    core::string m_FileName;
    core::string m_Body;
};
} // namespace QuarnEngine::Analytics
