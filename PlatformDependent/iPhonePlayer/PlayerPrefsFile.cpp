/*
 * Reads and writes the preference file, one flat JSON object of numbers and strings. Loading
 * fetches the whole file in LoadPlayerPrefsFile and passes it to ReadPlayerPrefsText, whose reader
 * walks it once and inserts entries sorted by key. Saving builds the text in WritePlayerPrefsText,
 * writes it to a temporary file and renames that over the old one, so the path holds either the
 * old or the new text. A failed read leaves the entry list empty, never partly filled.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefsFile.h"
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Utilities/Format.h"

namespace
{
PlayerPrefsSaveHook gSaveHook = nullptr;

// Must order keys as the preference store's own searches do, since they run over the list filled
// here.
bool KeyLess(const PlayerPrefsEntry& entry, const core::string& key)
{
    return entry.key.compare(key) < 0;
}

// A reader of the one flat object the store writes: members whose values are
// numbers or strings. It walks the text once, never nests and never reads
// past the end.
class PlayerPrefsTextReader
{
public:
    // The text is neither copied nor expected to end in a null byte, so it must outlive the
    // reader.
    PlayerPrefsTextReader(const char* text, size_t size, PlayerPrefsEntries& entries)
        : m_At(text), m_End(text + size), m_Begin(text), m_Entries(entries)
    {
    }

    bool Read(core::string& error)
    {
        SkipSpace();
        if (!Take('{'))
            return Fail(error, "the file does not hold a JSON object");
        SkipSpace();
        if (Take('}'))
            return End(error);
        // Each round reads one member and then needs "}" or ",". After a comma another key must
        // follow, so {"a":1,} is refused.
        for (;;)
        {
            core::string key;
            SkipSpace();
            if (!ReadString(key))
                return Fail(error, "malformed JSON");
            SkipSpace();
            if (!Take(':'))
                return Fail(error, "malformed JSON");
            SkipSpace();
            if (!ReadValue(key))
                return Fail(error, m_ValueError ? m_ValueError : "malformed JSON", key.c_str());
            SkipSpace();
            if (Take('}'))
                return End(error);
            if (!Take(','))
                return Fail(error, "malformed JSON");
        }
    }

private:
    bool End(core::string& error)
    {
        SkipSpace();
        // Only white space may follow the closing brace.
        return m_At == m_End || Fail(error, "malformed JSON");
    }
    bool Fail(core::string& error, const char* what, const char* key = "")
    {
        // `what` is itself the format: the message about a wrong value has one %s for the key, and
        // the others leave the argument unused.
        error = Format(what, key);
        error += Format(" at byte %zu", static_cast<size_t>(m_At - m_Begin));
        // Drops the members read before the error, so callers never see half a file.
        m_Entries.clear();
        return false;
    }
    void SkipSpace()
    {
        while (m_At < m_End && (*m_At == ' ' || *m_At == '\t' || *m_At == '\n' || *m_At == '\r'))
            ++m_At;
    }
    // Moves on only when the character matches, so a caller can try one character after another at
    // the same place.
    bool Take(char c)
    {
        if (m_At < m_End && *m_At == c)
        {
            ++m_At;
            return true;
        }
        return false;
    }
    bool ReadHex4(uint32_t& value)
    {
        // Tested once here, so the loop can read four characters without looking for the end.
        if (m_End - m_At < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = *m_At++;
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return false;
            // The digits "00e9" build up to 14 * 16 + 9 = 0xE9.
            value = value * 16 + uint32_t(digit);
        }
        return true;
    }
    static void AppendUtf8(core::string& out, uint32_t code)
    {
        // The length follows from the size of the code: 0xE9 takes two bytes, 0xC3 0xA9, and codes
        // from 0x10000 up take four.
        if (code < 0x80)
            out += char(code);
        else if (code < 0x800)
        {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        else
        {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    // On false, `out` may hold the part read so far; the callers then give up the whole read.
    bool ReadString(core::string& out)
    {
        if (!Take('"'))
            return false;
        while (m_At < m_End)
        {
            const char c = *m_At++;
            if (c == '"')
                return true;
            // JSON allows control characters in a string only as escapes.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\')
            {
                // Bytes above ASCII are copied as they stand, so UTF-8 text needs no escapes.
                out += c;
                continue;
            }
            if (m_At == m_End)
                return false;
            const char escape = *m_At++;
            switch (escape)
            {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                {
                    uint32_t code = 0;
                    if (!ReadHex4(code))
                        return false;
                    if (code >= 0xD800 && code < 0xDC00)
                    {
                        uint32_t low = 0;
                        if (!Take('\\') || !Take('u') || !ReadHex4(low) || low < 0xDC00 || low >= 0xE000)
                            return false;
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    else if (code >= 0xDC00 && code < 0xE000)
                        return false;
                    AppendUtf8(out, code);
                    break;
                }
                default: return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    // A JSON number: an integer when it has no fraction or exponent and fits
    // 64 bits, else a real number.
    bool ReadNumber(PlayerPrefsEntry& entry)
    {
        const char* start = m_At;
        Take('-');
        if (m_At == m_End || *m_At < '0' || *m_At > '9')
            return false;
        // JSON has no leading zeros: "012" ends after the 0, and the caller then fails on the "1"
        // where a comma or brace is due.
        if (*m_At == '0')
            ++m_At;
        else
            while (m_At < m_End && *m_At >= '0' && *m_At <= '9')
                ++m_At;
        bool integral = true;
        if (Take('.'))
        {
            integral = false;
            if (m_At == m_End || *m_At < '0' || *m_At > '9')
                return false;
            while (m_At < m_End && *m_At >= '0' && *m_At <= '9')
                ++m_At;
        }
        if (m_At < m_End && (*m_At == 'e' || *m_At == 'E'))
        {
            integral = false;
            ++m_At;
            // Takes at most one sign, since "-" is tried only when there was no "+".
            if (!Take('+'))
                Take('-');
            if (m_At == m_End || *m_At < '0' || *m_At > '9')
                return false;
            while (m_At < m_End && *m_At >= '0' && *m_At <= '9')
                ++m_At;
        }
        const size_t length = static_cast<size_t>(m_At - start);
        char number[400];
        // The conversions below need a terminated copy, so a number may have at most 399
        // characters.
        if (length >= sizeof(number))
            return false;
        memcpy(number, start, length);
        number[length] = '\0';
        if (integral)
        {
            // strtoll reports overflow only through errno and does not clear it on success.
            // 9223372036854775808 is one too large, so it goes on to be kept as a real number.
            errno = 0;
            char* end = nullptr;
            const long long value = strtoll(number, &end, 10);
            if (errno == 0 && end == number + length)
            {
                entry.kind = PlayerPrefsKind::kInteger;
                entry.integer = value;
                return true;
            }
        }
        entry.kind = PlayerPrefsKind::kReal;
        entry.real = strtod(number, nullptr);
        // A value such as 1e999 becomes infinite and is refused, as JSON could not write it back.
        return std::isfinite(entry.real);
    }
    bool ReadValue(const core::string& key)
    {
        PlayerPrefsEntry entry;
        entry.key = key;
        // The first character decides the kind. Objects, arrays, true, false and null all end in
        // the last branch.
        if (m_At < m_End && *m_At == '"')
        {
            entry.kind = PlayerPrefsKind::kString;
            if (!ReadString(entry.text))
                return false;
        }
        else if (m_At < m_End && (*m_At == '-' || (*m_At >= '0' && *m_At <= '9')))
        {
            if (!ReadNumber(entry))
                return false;
        }
        else
        {
            // Kept as a format with one %s, which Fail fills with the key.
            m_ValueError = "the entry \"%s\" is neither a number nor a string";
            return false;
        }
        // A key given twice keeps the later value, as any JSON reader does.
        PlayerPrefsEntry* at = std::lower_bound(m_Entries.begin(), m_Entries.end(), entry.key, KeyLess);
        // Inserting at the position found keeps the list sorted, whatever the order of keys in the
        // file.
        if (at != m_Entries.end() && at->key == entry.key)
            *at = entry;
        else
            m_Entries.insert(at, entry);
        return true;
    }

    const char* m_At;
    const char* m_End;
    const char* m_Begin;
    PlayerPrefsEntries& m_Entries;
    // Null means the value had the right kind but was malformed; Read then uses the general
    // message.
    const char* m_ValueError = nullptr;
};

void AppendQuoted(core::string& out, const core::string& text)
{
    out += '"';
    for (const char c : text)
    {
        // Unsigned, so that UTF-8 bytes are not mistaken for control characters and escaped.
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
    // Seventeen significant digits bring a double back exactly: 0.1 is written as
    // 0.10000000000000001. The value 2 prints as plain "2" and gets ".0" below, or it would come
    // back as an integer.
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
        // A write may take only part of the data: if 6 of 10 bytes go out, the next round starts
        // at the seventh with 4 left.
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
    // For a file directly under the root, the general case below would give an empty text.
    if (slash == path)
        return core::string("/");
    return core::string(path, static_cast<size_t>(slash - path));
}
// The folder and those above it, as needed.
bool MakeFolders(const core::string& folder)
{
    core::string partial(folder);
    // Starts at 1 to skip a leading slash. "/a/b" creates "/a" at i = 2 and "/a/b" at i = 4,
    // parents before children.
    for (size_t i = 1; i <= partial.size(); ++i)
    {
        if (i < partial.size() && partial[i] != '/')
            continue;
        const core::string prefix = partial.substr(0, i);
        // A name that already exists is no failure. New folders are open to their owner only.
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}
} // namespace

bool ReadPlayerPrefsText(const char* text, size_t size, PlayerPrefsEntries& entries, core::string& error)
{
    // Cleared before the size test, so that refusal also leaves the list empty.
    entries.clear();
    if (size > kPlayerPrefsMaxFileSize)
    {
        error = Format("the file holds %zu bytes, more than the %zu a preference file may have", size, kPlayerPrefsMaxFileSize);
        return false;
    }
    PlayerPrefsTextReader reader(text, size, entries);
    return reader.Read(error);
}

core::string WritePlayerPrefsText(const PlayerPrefsEntries& entries)
{
    core::string out;
    out += '{';
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PlayerPrefsEntry& entry = entries[i];
        // The lengths count the separators: comma, newline and two spaces make 4, and the first
        // member has no comma.
        out.append(i ? ",\n  " : "\n  ", i ? 4 : 3);
        AppendQuoted(out, entry.key);
        out.append(": ", 2);
        switch (entry.kind)
        {
            case PlayerPrefsKind::kInteger:
            {
                // The longest 64-bit value has 19 digits and a sign, 20 characters before the
                // terminator.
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
    // Without members the file is just "{}" and a newline.
    out.append(entries.empty() ? "}\n" : "\n}\n", entries.empty() ? 2 : 3);
    return out;
}

bool LoadPlayerPrefsFile(const char* path, PlayerPrefsEntries& entries, core::string& error)
{
    entries.clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // No file yet means no preferences yet, which is a success with an empty list.
        if (errno == ENOENT)
            return true;
        error = ErrorText("cannot open the file", errno);
        return false;
    }
    struct stat status;
    // A folder can be opened for reading too, so it is refused here; only for a regular file is
    // st_size the number of bytes to read.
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
        // The null text is never read: ReadPlayerPrefsText tests the size first and only makes the
        // message. No memory is taken for such a file.
        return ReadPlayerPrefsText(nullptr, size, entries, error);
    }
    dynamic_array<char> text(size, kMemTempAlloc);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = read(fd, text.data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes before `size` is reached means the file shrank after fstat.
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
    // The errno of the mkdir that failed is still the one reported below.
    if (!MakeFolders(folder))
    {
        error = ErrorText("cannot create the folder", errno);
        return false;
    }
    // The temporary file lies beside the target because rename replaces a file in one step only
    // within a file system. mkostemp replaces the six X characters with a unique ending, in place.
    core::string temporary(path);
    temporary.append(".XXXXXX", 7);
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
    {
        error = ErrorText("cannot create the temporary file", errno);
        return false;
    }
    const core::string text = WritePlayerPrefsText(entries);
    // The data is flushed before the rename; otherwise a power loss could leave the final name on
    // a file whose contents never reached the disk.
    bool written = WriteAll(fd, text.c_str(), text.size());
    if (!written)
        error = ErrorText("cannot write the temporary file", errno);
    else if (fsync(fd) != 0)
    {
        error = ErrorText("cannot flush the temporary file", errno);
        written = false;
    }
    // close runs even after a failed write so the descriptor is released, and `written` keeps the
    // first error from being overwritten.
    if (close(fd) != 0 && written)
    {
        error = ErrorText("cannot close the temporary file", errno);
        written = false;
    }
    // At this point the temporary file is complete and the target still holds the old text, which
    // is the moment the hook lets a test observe.
    if (written && gSaveHook)
        gSaveHook();
    if (written && rename(temporary.c_str(), path) != 0)
    {
        error = ErrorText("cannot replace the file", errno);
        written = false;
    }
    if (!written)
    {
        // No rename has succeeded on this path, so only the temporary file is removed and the
        // earlier preferences stay.
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or flushed does not fail the save, since the new file is
    // already in place.
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

void SetPlayerPrefsSaveHookForTests(PlayerPrefsSaveHook hook)
{
    // Null removes the hook.
    gSaveHook = hook;
}
