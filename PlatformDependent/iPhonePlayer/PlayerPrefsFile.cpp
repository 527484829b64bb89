#include "PlatformDependent/iPhonePlayer/PlayerPrefsFile.h"
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace
{
PlayerPrefsSaveHook gSaveHook = nullptr;

// RapidJSON's blocks on the temporary label: a document lives for one read.
class PlayerPrefsJSONAllocator
{
public:
    static constexpr bool kNeedFree = true;
    void* Malloc(size_t size)
    {
        return size ? AllocateMemory(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__) : nullptr;
    }
    void* Realloc(void* original, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(original);
            return nullptr;
        }
        return ReallocateMemory(original, newSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    }
    static void Free(void* ptr)
    {
        if (ptr)
            FreeMemory(ptr, kMemTempAlloc);
    }
};
bool KeyLess(const PlayerPrefsEntry& entry, const core::string& key)
{
    return entry.key.compare(key) < 0;
}

// Reads the one object's members straight into the entries: nothing nests,
// so the reader refuses any array or inner object at once.
class PlayerPrefsReadHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<char>, PlayerPrefsReadHandler>
{
public:
    explicit PlayerPrefsReadHandler(PlayerPrefsEntries& entries) : m_Entries(entries) {}

    bool StartObject() { return m_Depth++ == 0 || Refuse("the file holds nested objects"); }
    bool EndObject(rapidjson::SizeType) { return --m_Depth == 0; }
    bool StartArray() { return Refuse(m_Depth ? "the entry \"%s\" is neither a number nor a string" : "the file does not hold a JSON object"); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        m_Key.assign(text, length);
        return true;
    }
    bool Int(int value) { return Integer(value); }
    bool Uint(unsigned value) { return Integer(value); }
    bool Int64(int64_t value) { return Integer(value); }
    // Beyond the signed 64-bit range an integer reads as a number of another kind.
    bool Uint64(uint64_t value)
    {
        return value <= uint64_t(INT64_MAX) ? Integer(static_cast<int64_t>(value)) : Real(static_cast<double>(value));
    }
    bool Double(double value) { return Real(value); }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (!m_Depth)
            return Refuse("the file does not hold a JSON object");
        PlayerPrefsEntry& entry = Entry(PlayerPrefsKind::kString);
        entry.text.assign(text, length);
        return true;
    }
    // Null, booleans: no preference holds them.
    bool Default() { return Refuse(m_Depth ? "the entry \"%s\" is neither a number nor a string" : "the file does not hold a JSON object"); }

    const core::string& Error() const { return m_Error; }

private:
    bool Refuse(const char* format)
    {
        m_Error = Format(format, m_Key.c_str());
        return false;
    }
    // The entry of the current key, emptied and of the kind; a key given twice
    // keeps the later value, as any JSON reader does.
    PlayerPrefsEntry& Entry(PlayerPrefsKind kind)
    {
        PlayerPrefsEntry* at = std::lower_bound(m_Entries.begin(), m_Entries.end(), m_Key, KeyLess);
        if (at == m_Entries.end() || !(at->key == m_Key))
        {
            PlayerPrefsEntry entry;
            entry.key = m_Key;
            at = m_Entries.insert(at, entry);
        }
        at->kind = kind;
        at->integer = 0;
        at->real = 0.0;
        at->text.clear();
        return *at;
    }
    bool Integer(int64_t value)
    {
        if (!m_Depth)
            return Refuse("the file does not hold a JSON object");
        Entry(PlayerPrefsKind::kInteger).integer = value;
        return true;
    }
    bool Real(double value)
    {
        if (!m_Depth)
            return Refuse("the file does not hold a JSON object");
        Entry(PlayerPrefsKind::kReal).real = value;
        return true;
    }

    PlayerPrefsEntries& m_Entries;
    core::string m_Key;
    core::string m_Error;
    int32_t m_Depth = 0;
};

void AppendQuoted(core::string& out, const core::string& text)
{
    out += '"';
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (c == '\n')
            out.append("\\n", 2);
        else if (c == '\t')
            out.append("\\t", 2);
        else if (byte < 0x20)
        {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out.append(escaped, strlen(escaped));
        }
        else
            out += c;
    }
    out += '"';
}

void AppendReal(core::string& out, double value)
{
    char text[40];
    snprintf(text, sizeof(text), "%.17g", value);
    out.append(text, strlen(text));
    // Kept a real number when read back.
    if (!strpbrk(text, ".eEn"))
        out.append(".0", 2);
}

core::string ErrorText(const char* what, int error)
{
    return Format("%s: %s", what, strerror(error));
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The folder part of the path ("." when it has none).
core::string FolderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (!slash)
        return core::string(".");
    if (slash == path)
        return core::string("/");
    return core::string(path, static_cast<size_t>(slash - path));
}
// The folder and those above it, as needed.
bool MakeFolders(const core::string& folder)
{
    core::string partial(folder);
    for (size_t i = 1; i <= partial.size(); ++i)
    {
        if (i < partial.size() && partial[i] != '/')
            continue;
        const core::string prefix = partial.substr(0, i);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}
} // namespace

bool ReadPlayerPrefsText(const char* text, size_t size, PlayerPrefsEntries& entries, core::string& error)
{
    entries.clear();
    if (size > kPlayerPrefsMaxFileSize)
    {
        error = Format("the file holds %zu bytes, more than the %zu a preference file may have", size, kPlayerPrefsMaxFileSize);
        return false;
    }
    if (size == 0)
    {
        error = "the file is empty";
        return false;
    }
    PlayerPrefsJSONAllocator allocator;
    rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF8<char>, PlayerPrefsJSONAllocator> reader(&allocator);
    PlayerPrefsReadHandler handler(entries);
    rapidjson::MemoryStream bytes(text, size);
    rapidjson::EncodedInputStream<rapidjson::UTF8<char>, rapidjson::MemoryStream> stream(bytes);
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
    if (result.IsError())
    {
        error = handler.Error().empty() ? Format("malformed JSON at byte %zu", result.Offset()) : handler.Error();
        entries.clear();
        return false;
    }
    return true;
}

core::string WritePlayerPrefsText(const PlayerPrefsEntries& entries)
{
    core::string out;
    out += '{';
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PlayerPrefsEntry& entry = entries[i];
        out.append(i ? ",\n  " : "\n  ", i ? 4 : 3);
        AppendQuoted(out, entry.key);
        out.append(": ", 2);
        switch (entry.kind)
        {
            case PlayerPrefsKind::kInteger:
            {
                char number[24];
                snprintf(number, sizeof(number), "%" PRId64, entry.integer);
                out.append(number, strlen(number));
                break;
            }
            case PlayerPrefsKind::kReal:
                AppendReal(out, entry.real);
                break;
            case PlayerPrefsKind::kString:
                AppendQuoted(out, entry.text);
                break;
        }
    }
    out.append(entries.empty() ? "}\n" : "\n}\n", entries.empty() ? 2 : 3);
    return out;
}

bool LoadPlayerPrefsFile(const char* path, PlayerPrefsEntries& entries, core::string& error)
{
    entries.clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return true;
        error = ErrorText("cannot open the file", errno);
        return false;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        error = "the path is not a readable file";
        close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    if (size > kPlayerPrefsMaxFileSize)
    {
        close(fd);
        return ReadPlayerPrefsText(nullptr, size, entries, error);
    }
    dynamic_array<char> text(size, kMemTempAlloc);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = read(fd, text.data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            error = got < 0 ? ErrorText("cannot read the file", errno) : core::string("the file ended early");
            close(fd);
            return false;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return ReadPlayerPrefsText(text.data(), size, entries, error);
}

bool SavePlayerPrefsFile(const char* path, const PlayerPrefsEntries& entries, core::string& error)
{
    const core::string folder = FolderOf(path);
    if (!MakeFolders(folder))
    {
        error = ErrorText("cannot create the folder", errno);
        return false;
    }
    core::string temporary(path);
    temporary.append(".XXXXXX", 7);
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
    {
        error = ErrorText("cannot create the temporary file", errno);
        return false;
    }
    const core::string text = WritePlayerPrefsText(entries);
    bool written = WriteAll(fd, text.c_str(), text.size());
    if (!written)
        error = ErrorText("cannot write the temporary file", errno);
    else if (fsync(fd) != 0)
    {
        error = ErrorText("cannot flush the temporary file", errno);
        written = false;
    }
    if (close(fd) != 0 && written)
    {
        error = ErrorText("cannot close the temporary file", errno);
        written = false;
    }
    if (written && gSaveHook)
        gSaveHook();
    if (written && rename(temporary.c_str(), path) != 0)
    {
        error = ErrorText("cannot replace the file", errno);
        written = false;
    }
    if (!written)
    {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

void SetPlayerPrefsSaveHookForTests(PlayerPrefsSaveHook hook)
{
    gSaveHook = hook;
}
