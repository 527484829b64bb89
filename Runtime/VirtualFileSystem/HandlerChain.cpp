#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"

namespace
{
// Asks the handlers from the last added to the first; true at the first that answers true.
template <class Call>
bool AnyHandler(const dynamic_array<FileSystemHandler*>& handlers, Call call)
{
    for (uint64_t i = handlers.size(); i-- > 0;)
    {
        if (call(*handlers[i]))
            return true;
    }
    return false;
}
}

HandlerChain::HandlerChain(MemLabelId label) : m_Handlers(label) {}

void HandlerChain::AddHandler(FileSystemHandler* handler)
{
    if (handler)
        m_Handlers.push_back(handler);
}

FileSystemHandler* HandlerChain::ServingHandler(FileEntryData& entry)
{
    for (uint64_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    }
    return nullptr;
}

bool HandlerChain::Open(FileEntryData& entry, int32_t mode, uint32_t behaviour) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.Open(entry, mode, behaviour); }); }
bool HandlerChain::ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::Read(FileEntryData&, uint64_t, void*, uint64_t*) { return false; }
bool HandlerChain::WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) { return false; }
bool HandlerChain::Write(FileEntryData&, uint64_t, const void*, uint64_t*) { return false; }
bool HandlerChain::Close(FileEntryData&) { return true; }
bool HandlerChain::Seek(FileEntryData&, int64_t, int32_t) { return false; }
uint64_t HandlerChain::Position(FileEntryData&) { return 0; }
bool HandlerChain::Truncate(FileEntryData&, uint64_t) { return false; }

uint64_t HandlerChain::Size(FileEntryData& entry)
{
    FileSystemHandler* handler = ServingHandler(entry);
    return handler ? handler->Size(entry) : 0;
}

bool HandlerChain::Handles(const char* path) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.Handles(path); }); }

core::string HandlerChain::ToAbsolute(const char* path)
{
    const char* text = path ? path : "";
    for (uint64_t i = m_Handlers.size(); i-- > 0;)
    {
        core::string result = m_Handlers[i]->ToAbsolute(text);
        if (!(result == text))
            return result;
    }
    return core::string(text, kMemFile);
}

bool HandlerChain::IsAbsolute(const char* path) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.IsAbsolute(path); }); }

void HandlerChain::BindEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_FileHandler = this;
}

void HandlerChain::ReleaseEntry(FileEntryData&) {}

bool HandlerChain::ParentDirectory(const char* path, core::string& out) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.ParentDirectory(path, out); }); }

const char* HandlerChain::LastPathComponent(const char* path)
{
    for (uint64_t i = m_Handlers.size(); i-- > 0;)
    {
        if (const char* component = m_Handlers[i]->LastPathComponent(path))
            return component;
    }
    return nullptr;
}

bool HandlerChain::IsDir(FileEntryData& entry)
{
    FileSystemHandler* handler = ServingHandler(entry);
    return handler && handler->IsDir(entry);
}

bool HandlerChain::HasAttribute4(FileEntryData& entry)
{
    FileSystemHandler* handler = ServingHandler(entry);
    return handler && handler->HasAttribute4(entry);
}

bool HandlerChain::IsSymLink(FileEntryData& entry)
{
    FileSystemHandler* handler = ServingHandler(entry);
    return handler && handler->IsSymLink(entry);
}

DateTime HandlerChain::LastModified(FileEntryData& entry)
{
    FileSystemHandler* handler = ServingHandler(entry);
    return handler ? handler->LastModified(entry) : DateTime();
}

bool HandlerChain::IsLocked(FileEntryData& entry) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.IsLocked(entry); }); }
bool HandlerChain::GetAttributes(FileEntryData& entry, uint32_t& bits) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.GetAttributes(entry, bits); }); }
bool HandlerChain::SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.SetAttributes(entry, mask, value); }); }
bool HandlerChain::CreateFile(FileEntryData& entry) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.CreateFile(entry); }); }
bool HandlerChain::CreateDir(FileEntryData& entry) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.CreateDir(entry); }); }
bool HandlerChain::Delete(FileEntryData& entry, bool recursive) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.Delete(entry, recursive); }); }
bool HandlerChain::DeleteRecursive(FileEntryData& entry) { return Delete(entry, true); }
bool HandlerChain::ResolveLinks(FileEntryData& entry, FileEntryData& out) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.ResolveLinks(entry, out); }); }
bool HandlerChain::Lock(FileEntryData& entry, int32_t mode) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.Lock(entry, mode); }); }
bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.Copy(from, to); }); }
bool HandlerChain::Move(FileEntryData& from, FileEntryData& to) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.Move(from, to); }); }

Hash128 HandlerChain::GetHash(FileEntryData& entry)
{
    for (uint64_t i = m_Handlers.size(); i-- > 0;)
    {
        const Hash128 hash = m_Handlers[i]->GetHash(entry);
        if (hash.IsValid())
            return hash;
    }
    return Hash128();
}

bool HandlerChain::IsAvailable(FileEntryData& entry, bool flag) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.IsAvailable(entry, flag); }); }

bool HandlerChain::GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size)
{
    return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.GetPhysicalLocation(entry, file, offset, size); });
}

bool HandlerChain::Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t* totalSize, uint32_t flags)
{
    bool any = false;
    for (uint64_t i = m_Handlers.size(); i-- > 0;)
        any = m_Handlers[i]->Enumerate(entry, out, recursive, totalSize, flags) || any;
    return any;
}

bool HandlerChain::Touch(FileEntryData&) { return false; }

bool HandlerChain::Exists(FileEntryData& entry) { return AnyHandler(m_Handlers, [&](FileSystemHandler& h) { return h.Exists(entry); }); }

