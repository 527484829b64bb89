#pragma once
// Sinks for the answer of a REST request: RestDownloader throws the body
// away and only reports the end; RestFileDownloader writes it to a file.
// Both tell their listener once the transfer has ended, on the thread the
// web request completes on.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

namespace QuarnEngine::Analytics
{
class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloadFinished(RestDownloader* downloader) = 0;

protected:
    virtual ~IRestDownloaderListener() = default;
};

class RestDownloader
{
public:
    RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;
    virtual ~RestDownloader() = default;

    // The bytes taken.
    virtual uint64_t Write(const void* data, uint64_t length);
    virtual void OnContentLength(uint64_t length);
    virtual void OnDone();
    virtual void OnError();
    virtual bool IsDone() const { return m_Done; }
    virtual bool HasError() const { return m_Error; }
    virtual void ResetFlags();

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

private:
    void Finish();

    bool m_Done = false;
    bool m_Error = false;
    IRestDownloaderListener* m_Listener = nullptr;
};

class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader() = default;
    ~RestFileDownloader() override;

    // Bytes written 0 and the path stored; makes the parent folders and the
    // file. False when either fails.
    virtual bool SetFilePath(const core::string& path);

    // The first write opens the file, truncated; when that fails this and
    // every later write take nothing.
    uint64_t Write(const void* data, uint64_t length) override;
    void OnContentLength(uint64_t length) override { m_ExpectedLength = length; }
    void OnDone() override;
    void OnError() override;

    const core::string& GetFilePath() const { return m_Path; }
    uint64_t GetExpectedLength() const { return m_ExpectedLength; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    // The file could not be opened or took fewer bytes than it was given.
    bool HasWriteFailed() const { return m_OpenFailed || m_WriteFailed; }

private:
    void CloseFile();

    bool m_FileCreated = false;
    bool m_FileOpened = false;
    bool m_OpenFailed = false;
    bool m_WriteFailed = false;
    core::string m_Path;
    FileAccessor m_File;
    uint64_t m_ExpectedLength = 0;
    uint64_t m_BytesWritten = 0;
};
} // namespace QuarnEngine::Analytics
