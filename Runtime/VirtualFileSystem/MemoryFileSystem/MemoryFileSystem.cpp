/*
 * Keeps files and folders in memory as one flat array of nodes sorted by key, where a folder is a
 * node without contents and nesting is read from the keys alone. NameOf turns a path into a
 * lower-case key for lookup and a spelling for listing, and LowerBound turns the key into an
 * index. Open gives the entry a MemoryFile with its own reference on the node's contents; reads,
 * writes and seeks then go to that file without taking m_Mutex. The mutex guards the node array,
 * so methods hold it around Find, GetOrCreate and RemoveAt.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include <cstring>
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem";

// A node stores one state, not a count of open files, which is why Close consults the reference
// count of the contents before going back to kNodeClosed.
enum NodeState : int32_t
{
    kNodeOpenForReading = 1,
    kNodeOpenForWriting = 2,
    kNodeClosed = 8,
};

// Folds ASCII letters only, one byte for one byte. Key and spelling therefore have equal lengths,
// and Move depends on that when it cuts a spelling at the length of a key.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool KeyStartsWith(const core::string& text, const core::string& prefix)
{
    return text.size() >= prefix.size() && memcmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Whether key lies inside the folder `folder` (folder + '/' + more).
bool IsInside(const core::string& key, const core::string& folder)
{
    // The root has the empty key and its children carry no leading '/', so every other key counts
    // as inside it.
    if (folder.empty())
        return !key.empty();
    return key.size() > folder.size() + 1 && KeyStartsWith(key, folder) && key[folder.size()] == '/';
}

// Returns a pointer into path, not a copy. A '/' takes precedence over a backslash, and a path
// ending in '/' gives an empty string.
const char* LastComponent(const char* path)
{
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

// Joins with exactly one '/' at the seam and none when either side is empty: "x/" and "/y" give
// "x/y", "" and "y" give "y", "x" and "" give "x".
core::string JoinKey(const core::string& a, const char* b)
{
    core::string result(a.c_str(), kMemFile);
    while (!result.empty() && result.back() == '/')
        result.erase(result.size() - 1);
    while (*b == '/')
        ++b;
    if (!result.empty() && *b)
        result += '/';
    result += b;
    return result;
}
}

// One file or folder. The array holds pointers, so a node keeps its address while inserts and
// removals shift its index.
struct MemoryFileNode
{
    MemoryFileData* data; // null for a directory
    DateTime time;
    int32_t state;
    uint32_t attributes;
    bool shared; // data is also held by a copy: clone before writing
    core::string callerPath; // the spelling after the prefix when it differs from the key
    // The sort key of m_Nodes: it must not change while the node is in the array, so Move makes a
    // new node instead of renaming this one.
    core::string key;
};

// A path split into its key and the caller's spelling of it.
struct MemoryFileSystem::Name
{
    core::string key;
    core::string spelt;
};

MemoryFileSystem::MemoryFileSystem(const char* prefix) : m_Nodes(kMemFile), m_Prefix(prefix ? prefix : "", kMemFile)
{
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.erase(m_Prefix.size() - 1);
    Name root{core::string(kMemFile), core::string(kMemFile)};
    // The root folder sits under the empty key, which sorts first. Delete and Move refuse that
    // key, so lookups of the bare prefix keep finding it.
    GetOrCreate(root, false);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (MemoryFileNode* node : m_Nodes)
    {
        // Drops only the node's reference; a MemoryFile that is still open keeps the contents
        // alive through its own.
        ReleaseMemoryFileData(node->data);
        DeleteFileSystemObject(node, kMemFile);
    }
}

// With prefix "x", the path "x/Dir\A.txt/" becomes the spelling "Dir/A.txt" and the key
// "dir/a.txt". A null path gives the empty key, which is the root.
MemoryFileSystem::Name MemoryFileSystem::NameOf(const char* path) const
{
    const char* text = path ? path : "";
    if (!m_Prefix.empty() && strncmp(text, m_Prefix.c_str(), m_Prefix.size()) == 0)
        text += m_Prefix.size();
    while (*text == '/' || *text == '\\')
        ++text;
    Name name{core::string(text, kMemFile), core::string(kMemFile)};
    for (uint64_t i = 0; i < name.key.size(); ++i)
    {
        if (name.key[i] == '\\')
            name.key[i] = '/';
    }
    if (!name.key.empty() && name.key.back() == '/')
        name.key.erase(name.key.size() - 1);
    // Taken after the separators are normalised but before folding, so spelling and key differ in
    // letter case alone.
    name.spelt = name.key;
    for (uint64_t i = 0; i < name.key.size(); ++i)
        name.key[i] = FoldCase(name.key[i]);
    return name;
}

core::string MemoryFileSystem::KeyOf(const char* path) const { return NameOf(path).key; }

// Binary search for the first node whose key is not less than key. With the keys "", "a" and "c",
// looking for "b" gives index 2 and found false, which is also where "b" must be inserted to keep
// the order.
uint64_t MemoryFileSystem::LowerBound(const core::string& key, bool* found) const
{
    uint64_t low = 0;
    uint64_t high = m_Nodes.size();
    while (low < high)
    {
        const uint64_t middle = low + (high - low) / 2;
        if (m_Nodes[middle]->key < key)
            low = middle + 1;
        else
            high = middle;
    }
    if (found)
        *found = low < m_Nodes.size() && m_Nodes[low]->key == key;
    return low;
}

MemoryFileNode* MemoryFileSystem::Find(const core::string& key) const
{
    bool found = false;
    const uint64_t index = LowerBound(key, &found);
    return found ? m_Nodes[index] : nullptr;
}

// An existing node is returned whatever `file` asks for, so callers must check data to tell a file
// from a folder. Its first spelling is kept. Parent folders are not created.
MemoryFileNode* MemoryFileSystem::GetOrCreate(const Name& name, bool file)
{
    bool found = false;
    const uint64_t index = LowerBound(name.key, &found);
    if (found)
        return m_Nodes[index];
    MemoryFileNode* node = NewFileSystemObject<MemoryFileNode>(kMemFile, kSourceFile, __LINE__);
    node->data = file ? CreateMultiBlocksMemoryFileData(kMemFile) : nullptr;
    node->time = DateTime();
    node->state = kNodeClosed;
    node->attributes = 0;
    node->shared = false;
    node->callerPath = core::string(kMemFile);
    node->key = core::string(name.key.c_str(), kMemFile);
    if (!(name.spelt == name.key))
        node->callerPath = name.spelt;
    m_Nodes.insert(m_Nodes.begin() + index, node);
    return node;
}

// Shifts every later index down by one, so callers remove from the back or search again. The node
// pointer is dead afterwards.
void MemoryFileSystem::RemoveAt(uint64_t index)
{
    MemoryFileNode* node = m_Nodes[index];
    ReleaseMemoryFileData(node->data);
    DeleteFileSystemObject(node, kMemFile);
    m_Nodes.erase(m_Nodes.begin() + index);
}

bool MemoryFileSystem::Open(FileEntryData& entry, int32_t mode, uint32_t)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        const Name name = NameOf(entry.m_Path);
        if (mode == kFileWrite || mode == kFileReadWrite || mode == kFileAppend)
        {
            if (name.key.empty())
                return false;
            MemoryFileNode* node = GetOrCreate(name, true);
            // GetOrCreate may have found a folder, which has no contents to write. A node also
            // takes one writer at a time.
            if (!node->data || node->state == kNodeOpenForWriting)
                return false;
            // A node made by Copy still points at its source's contents. It gets a private clone
            // before the file is built, so writes through this node do not reach the source.
            if (node->shared)
            {
                MemoryFileData* own = node->data->Clone();
                node->data->Release();
                node->data = own;
                node->shared = false;
            }
            node->state = kNodeOpenForWriting;
            // The file takes its own reference on the contents, beside the node's.
            file = NewFileSystemObject<MemoryFile>(kMemFile, kSourceFile, __LINE__, kMemFile, node->data, mode);
            // Writing starts from empty contents and appending starts at the end; kFileReadWrite
            // keeps the contents and starts at 0. A failed seek closes the file, which the IsOpen
            // test below turns into an error.
            if (mode == kFileWrite)
                file->Truncate(0);
            else if (mode == kFileAppend && !file->Seek(0, kSeekEnd))
                file->Close();
        }
        else if (mode == kFileRead)
        {
            MemoryFileNode* node = Find(name.key);
            if (!node || (node->data && node->state == kNodeOpenForWriting))
                return false;
            node->state = kNodeOpenForReading;
            file = NewFileSystemObject<MemoryFile>(kMemFile, kSourceFile, __LINE__, kMemFile, node->data, kFileRead);
        }
        else
            return false;
    }
    if (!file->IsOpen())
    {
        DeleteFileSystemObject(file, kMemFile);
        entry.m_Error = kFileErrorFailed;
        return false;
    }
    entry.m_Handler = this;
    entry.m_FileHandler = this;
    entry.m_FileHandle = file;
    entry.m_Error = kFileErrorNone;
    return true;
}

namespace
{
// Null when the entry is not open. The cast relies on the handle having been set by Open above.
MemoryFile* MemoryFileOf(FileEntryData& entry) { return static_cast<MemoryFile*>(entry.m_FileHandle); }
}

bool MemoryFileSystem::ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = MemoryFileOf(entry);
    return file && file->ReadAt(offset, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = MemoryFileOf(entry);
    return file && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntryData& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = MemoryFileOf(entry);
    return file && file->WriteAt(offset, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = MemoryFileOf(entry);
    return file && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    MemoryFile* file = MemoryFileOf(entry);
    if (!file)
        return true;
    // Deleting the file drops its reference, and this must come before the count is read below.
    // Clearing the handle makes a second Close return true at once.
    DeleteFileSystemObject(file, kMemFile);
    entry.m_Error = kFileErrorNone;
    entry.m_FileHandle = nullptr;
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = Find(KeyOf(entry.m_Path));
    // A count of 1 is the node's own reference. While anything else still holds the contents, the
    // state stays as it is.
    if (node && (!node->data || node->data->RefCount() == 1))
        node->state = kNodeClosed;
    return true;
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, int32_t origin)
{
    MemoryFile* file = MemoryFileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileEntryData& entry)
{
    MemoryFile* file = MemoryFileOf(entry);
    return file ? file->Position() : 0;
}

bool MemoryFileSystem::Truncate(FileEntryData& entry, uint64_t length)
{
    MemoryFile* file = MemoryFileOf(entry);
    return file && file->Truncate(length);
}

uint64_t MemoryFileSystem::Size(FileEntryData& entry)
{
    // An open entry asks its file, so the answer does not depend on the path still being in the
    // array. Otherwise a folder or a missing path gives 0.
    if (MemoryFile* file = MemoryFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileNode* node = Find(KeyOf(entry.m_Path));
    return node && node->data ? node->data->GetSize() : 0;
}

// The prefix is compared with exact case, unlike the rest of the path. A file system with an empty
// prefix claims no path.
bool MemoryFileSystem::Handles(const char* path)
{
    return path && !m_Prefix.empty() && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string MemoryFileSystem::ToAbsolute(const char* path) { return JoinKey(m_Prefix, path ? path : ""); }

bool MemoryFileSystem::IsAbsolute(const char* path) { return Handles(path); }

bool MemoryFileSystem::ParentDirectory(const char* path, core::string& out)
{
    const char* text = path ? path : "";
    const char* slash = strrchr(text, '/');
    // The parent is written to out even when the result is false. A path without '/' gives an
    // empty parent, which resolves to the root and so returns true.
    out = slash ? core::string(text, static_cast<uint64_t>(slash - text), kMemFile) : core::string(kMemFile);
    Mutex::AutoLock lock(m_Mutex);
    return Find(KeyOf(out.c_str())) != nullptr;
}

const char* MemoryFileSystem::LastPathComponent(const char* path) { return path ? LastComponent(path) : nullptr; }

bool MemoryFileSystem::IsDir(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileNode* node = Find(KeyOf(entry.m_Path));
    return node && !node->data;
}

bool MemoryFileSystem::HasAttribute4(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileNode* node = Find(KeyOf(entry.m_Path));
    return node && (node->attributes & 4u) != 0;
}

bool MemoryFileSystem::IsSymLink(FileEntryData&) { return false; }

DateTime MemoryFileSystem::LastModified(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileNode* node = Find(KeyOf(entry.m_Path));
    return node ? node->time : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const MemoryFileNode* node = Find(KeyOf(entry.m_Path));
    // Only a writer counts as a lock; open readers do not.
    return node && node->data && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::GetAttributes(FileEntryData&, uint32_t&) { return false; }

bool MemoryFileSystem::SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = Find(KeyOf(entry.m_Path));
    if (!node)
        return false;
    // Bits in the mask are cleared before value is merged in: attributes 5 with mask 6 and value 2
    // become 1, then 3.
    node->attributes = value | (node->attributes & ~mask);
    return true;
}

bool MemoryFileSystem::CreateFile(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const Name name = NameOf(entry.m_Path);
    // An existing node, file or folder, makes the call fail and is left untouched.
    if (name.key.empty() || Find(name.key))
        return false;
    GetOrCreate(name, true);
    return true;
}

bool MemoryFileSystem::CreateDir(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const Name name = NameOf(entry.m_Path);
    // The root is found here as well, so creating the bare prefix reports kFileErrorAlreadyExists.
    if (Find(name.key))
    {
        entry.m_Error = kFileErrorAlreadyExists;
        return false;
    }
    GetOrCreate(name, false);
    entry.m_Error = kFileErrorNone;
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    const core::string key = KeyOf(entry.m_Path);
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    bool found = false;
    const uint64_t index = LowerBound(key, &found);
    if (!found)
        return false;
    // A file goes even while it is open: the open MemoryFile keeps the contents until it is
    // closed.
    if (m_Nodes[index]->data)
    {
        RemoveAt(index);
        return true;
    }
    // The keys that follow in order and begin with the folder's key: those
    // continuing with '/' are inside it, others (a sibling "abc-x" after
    // "abc") are passed over.
    uint64_t first = index + 1;
    uint64_t last = first;
    while (last < m_Nodes.size() && KeyStartsWith(m_Nodes[last]->key, key))
        ++last;
    bool hasChildren = false;
    for (uint64_t i = first; i < last; ++i)
        hasChildren = hasChildren || IsInside(m_Nodes[i]->key, key);
    // Decided before the first removal, so a refused delete changes nothing.
    if (hasChildren && !recursive)
        return false;
    // Runs from the back so that a removal shifts only indexes already visited: with first 3 and
    // last 6 it visits 5, 4 and 3. The folder at index lies before them all and is still in place
    // for the last removal.
    for (uint64_t i = last; i-- > first;)
    {
        if (IsInside(m_Nodes[i]->key, key))
            RemoveAt(i);
    }
    RemoveAt(index);
    return true;
}

bool MemoryFileSystem::DeleteRecursive(FileEntryData&) { return false; }
bool MemoryFileSystem::ResolveLinks(FileEntryData&, FileEntryData&) { return false; }

bool MemoryFileSystem::Lock(FileEntryData&, int32_t)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

// Copies no bytes: the target takes a reference on the source's contents, and the clone is put off
// until the target is opened for writing.
bool MemoryFileSystem::Copy(FileEntryData& from, FileEntryData& to)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* source = Find(KeyOf(from.m_Path));
    if (!source || !source->data || source->state == kNodeOpenForWriting)
        return false;
    const Name target = NameOf(to.m_Path);
    if (target.key.empty() || target.key == source->key)
        return false;
    // Asked for as a folder so that no contents are allocated just to be replaced below.
    MemoryFileNode* node = GetOrCreate(target, false);
    if (node->state == kNodeOpenForWriting)
        return false;
    // Releasing first is sound even if the target already shares these contents, because the
    // source's reference keeps them alive: the count goes from 2 to 1 and back to 2.
    ReleaseMemoryFileData(node->data);
    source->data->Retain();
    node->data = source->data;
    node->shared = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntryData& from, FileEntryData& to)
{
    const Name source = NameOf(from.m_Path);
    const Name target = NameOf(to.m_Path);
    if (source.key.empty() || target.key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    bool found = false;
    const uint64_t index = LowerBound(source.key, &found);
    if (!found)
        return false;
    const MemoryFileNode* existing = Find(target.key);
    // An existing file at the target is replaced, but a folder is not. The last test refuses
    // moving a file onto itself, which includes a rename that changes only letter case, since both
    // names fold to one key.
    if (existing && (!existing->data || existing->state == kNodeOpenForWriting || existing == m_Nodes[index]))
        return false;
    // A folder cannot move into itself.
    if (IsInside(target.key, source.key))
        return false;

    // Collect the keys to move: the source, then everything inside it.
    dynamic_array<MemoryFileNode*> moving(kMemTempAlloc);
    // Pointers are collected rather than indexes, because the inserts and removals below shift the
    // array.
    moving.push_back(m_Nodes[index]);
    for (uint64_t i = index + 1; i < m_Nodes.size() && KeyStartsWith(m_Nodes[i]->key, source.key); ++i)
    {
        if (IsInside(m_Nodes[i]->key, source.key))
            moving.push_back(m_Nodes[i]);
    }
    // All writers are looked for before anything changes, so a refusal leaves the whole tree as it
    // was.
    for (const MemoryFileNode* node : moving)
    {
        if (node->data && node->state == kNodeOpenForWriting)
            return false;
    }

    for (MemoryFileNode* node : moving)
    {
        const core::string& spelt = node->callerPath.empty() ? node->key : node->callerPath;
        // Moving "a" to "c/D" with a child spelt "a/B.txt" leaves the rest "/B.txt", giving the
        // spelling "c/D/B.txt" and the key "c/d/b.txt". For the source itself the rest is empty
        // and the target's spelling is used alone.
        const core::string rest = spelt.substr(source.key.size());
        Name name;
        name.spelt = JoinKey(target.spelt, rest.c_str());
        name.key = name.spelt;
        for (uint64_t i = 0; i < name.key.size(); ++i)
            name.key[i] = FoldCase(name.key[i]);
        MemoryFileNode* destination = GetOrCreate(name, false);
        ReleaseMemoryFileData(destination->data);
        destination->data = node->data;
        destination->time = node->time;
        destination->attributes = node->attributes;
        destination->shared = node->shared;
        // The reference now belongs to the destination; without this, RemoveAt would release it
        // and the destination could point at freed contents.
        node->data = nullptr;
        bool sourceFound = false;
        // Searched afresh, since inserting the destination may have shifted the source.
        const uint64_t at = LowerBound(node->key, &sourceFound);
        if (sourceFound)
            RemoveAt(at);
    }
    return true;
}

bool MemoryFileSystem::IsAvailable(FileEntryData&, bool) { return false; }
bool MemoryFileSystem::GetPhysicalLocation(FileEntryData&, core::string&, uint64_t*, uint64_t*) { return false; }

// Appends matches to out in key order. Paths carry the prefix only when the entry's own path did;
// otherwise they are relative to the root, not to the folder listed.
bool MemoryFileSystem::Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t*, uint32_t flags)
{
    const bool absolute = IsAbsolute(entry.m_Path);
    const core::string key = KeyOf(entry.m_Path);
    Mutex::AutoLock lock(m_Mutex);
    bool found = false;
    uint64_t index = LowerBound(key, &found);
    if (!found)
        return false;
    // Keys sharing the prefix follow the folder in one run, so the walk stops at the first that
    // does not. Siblings such as "abc-x" fall within the run and are skipped by IsInside.
    for (++index; index < m_Nodes.size() && KeyStartsWith(m_Nodes[index]->key, key); ++index)
    {
        const MemoryFileNode* node = m_Nodes[index];
        if (!IsInside(node->key, key))
            continue;
        // The first character after the folder's '/'. Listing "a", this is 2: "a/b" has no further
        // '/' and is a direct child, while "a/b/c" has one at 3 and needs recursive.
        const uint64_t restStart = key.empty() ? 0 : key.size() + 1;
        if (!recursive && node->key.find('/', restStart) != core::string::npos)
            continue;
        const core::string& spelt = node->callerPath.empty() ? node->key : node->callerPath;
        core::string listed = absolute ? m_Prefix + "/" + spelt : spelt;
        const bool isDirectory = node->data == nullptr;
        // The size-only and skip-hidden flags are masked off, so they have no effect on what is
        // listed here.
        if (!PassesEnumerateFilter(LastComponent(listed.c_str()), isDirectory, false, flags & ~static_cast<uint32_t>(kEnumSizeOnly | kEnumSkipHiddenFiles | kEnumSkipHiddenDirectories)))
            continue;
        FileEntryInfo& info = out.emplace_back();
        uint64_t length = listed.size();
        // A longer path is cut, not rejected. The terminator goes at path[length], so info.path
        // needs room for kMaxPathLength + 1 characters.
        if (length > FileEntryData::kMaxPathLength)
            length = FileEntryData::kMaxPathLength;
        memcpy(info.path, listed.c_str(), length);
        info.path[length] = '\0';
        info.time = node->time;
        info.isDirectory = isDirectory;
        info.isSymLink = false;
        info.isHidden = false;
    }
    // An empty folder, or one whose items were all filtered out, is still a success; only a
    // missing path fails.
    return true;
}

bool MemoryFileSystem::Touch(FileEntryData&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    // True for the bare prefix too, as it resolves to the root node.
    return Find(KeyOf(entry.m_Path)) != nullptr;
}
