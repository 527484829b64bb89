#include "Modules/QuarnAnalytics/Dispatcher/RestDownloader.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace QuarnEngine::Analytics
{
namespace
{
// Attribute bits 1 and 3, as the archive's files: kept out of device backups.
constexpr uint32_t kDownloadFileAttributes = 10;
} // namespace

uint64_t RestDownloader::Write(const void*, uint64_t length)
{
    return length;
}

void RestDownloader::OnContentLength(uint64_t)
{
}

void RestDownloader::OnDone()
{
    m_Done = true;
    Finish();
}

void RestDownloader::OnError()
{
    m_Done = true;
    m_Error = true;
    Finish();
}

void RestDownloader::ResetFlags()
{
    m_Done = false;
    m_Error = false;
}

void RestDownloader::Finish()
{
    if (m_Listener)
        m_Listener->OnRestDownloadFinished(this);
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_FileOpened)
        m_File.Close();
    m_FileOpened = false;
}

bool RestFileDownloader::SetFilePath(const core::string& path)
{
    CloseFile();
    m_FileCreated = false;
    m_OpenFailed = false;
    m_WriteFailed = false;
    m_BytesWritten = 0;
    m_Path = path;
    const core::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !IsDirectoryCreated(parent.c_str()) && !CreateDirectoryRecursive(parent.c_str()))
        return false;
    if (!IsFileCreated(path.c_str()) && !CreateFileAtPath(path.c_str()))
        return false;
    m_FileCreated = true;
    return true;
}

uint64_t RestFileDownloader::Write(const void* data, uint64_t length)
{
    if (m_OpenFailed)
        return 0;
    if (!m_FileOpened)
    {
        // Opening for writing truncates: an older, longer file leaves no tail.
        SetFileAttributes(m_Path.c_str(), kDownloadFileAttributes, kDownloadFileAttributes);
        if (m_Path.empty() || !m_File.Open(m_Path.c_str(), kFileWrite))
        {
            m_OpenFailed = true;
            return 0;
        }
        m_FileOpened = true;
    }
    uint64_t written = 0;
    if (length != 0 && !m_File.Write(length, data, &written))
    {
        m_WriteFailed = true;
        return 0;
    }
    if (written != length)
        m_WriteFailed = true;
    m_BytesWritten += written;
    return written;
}

void RestFileDownloader::OnDone()
{
    CloseFile();
    RestDownloader::OnDone();
}

void RestFileDownloader::OnError()
{
    CloseFile();
    RestDownloader::OnError();
}
} // namespace QuarnEngine::Analytics
