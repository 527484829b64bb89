/*
 * Keeps boot settings as a linked list of keys, each with its own list of values, filled from "key
 * = value" text and from command line arguments. LoadFile reads a whole file and hands it to
 * Parse, which empties the store, appends the lines and lets AddArgs apply the arguments last, so
 * a key given there replaces the file's values. Entries own copies of their text, so the inputs
 * may be freed afterwards. A pointer from GetValue holds until its key is Set or the store is
 * cleared. The parse functions at the end turn value text into numbers and booleans.
 */
#include "Runtime/Bootstrap/BootConfigData.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Bootstrap/BootConfigData";
constexpr int kReadBufferLine = 357;
// Files below this size are read into stack space.
constexpr size_t kStackBufferSize = 1999;
// A boot configuration is a handful of lines; anything this large is not one.
constexpr long long kMaxFileSize = 16 * 1024 * 1024;
constexpr size_t kMaxPathLength = 4096;

BootConfigData gBootConfig;

// The stored key (NUL-terminated) equals the first `length` characters of `key`.
bool KeyEquals(const char* stored, const char* key, uint64_t length)
{
    // The length test rejects stored keys that merely begin with the key: for "abcd" against "abc"
    // the first three characters agree, but strnlen gives 4. The key itself need not be
    // terminated, so Parse can pass a slice of its text.
    return StrNICmp(stored, key, length) == 0 && strnlen(stored, length + 1) == length;
}

bool WordEquals(const char* value, const char* word) { return StrICmp(value, word) == 0; }

// The terminator counts as a line end, so scans that look for one also stop at the end of the
// text.
bool IsLineEnd(char c) { return c == '\0' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The terminator is left out here, or skipping white space would run past the end of the text.
bool IsWhiteSpace(char c) { return IsBlank(c) || (c != '\0' && IsLineEnd(c)); }

// The format must hold exactly one %s. The buffer has 128 characters beyond the longest path,
// which leaves room for the words around it.
void ReportError(const char* format, const char* text)
{
    char message[kMaxPathLength + 128];
    snprintf(message, sizeof(message), format, text);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
}

// Text stored inline after an entry header, with its terminating zero.
template <class Entry>
Entry* AllocateEntry(const char* text, uint64_t length)
{
    if (length > (uint64_t(1) << 40))
        return nullptr;
    // Header, text and terminator share one block, so a single free releases an entry together
    // with its text.
    const size_t bytes = sizeof(Entry) + static_cast<size_t>(length) + 1;
    void* memory = malloc(bytes);
    if (!memory)
        return nullptr;
    Entry* entry = static_cast<Entry*>(memory);
    char* inlineText = reinterpret_cast<char*>(entry + 1);
    if (length)
        memcpy(inlineText, text, static_cast<size_t>(length));
    inlineText[length] = '\0';
    entry->next = nullptr;
    entry->text = inlineText;
    return entry;
}
}

struct BootConfigData::ValueEntry
{
    ValueEntry* next;
    const char* text;
};

struct BootConfigData::KeyEntry
{
    KeyEntry* next;
    ValueEntry* firstValue;
    const char* text;
    // Last value, so appends of long value lists stay linear.
    ValueEntry* lastValue;
};

// Leaves the key in place without values. Both pointers are reset, because Append goes by
// lastValue to decide where a new value is linked.
void BootConfigData::FreeValues(KeyEntry* entry)
{
    for (ValueEntry* value = entry->firstValue; value;)
    {
        ValueEntry* next = value->next;
        free(value);
        value = next;
    }
    entry->firstValue = nullptr;
    entry->lastValue = nullptr;
}

void BootConfigData::Clear()
{
    for (KeyEntry* entry = m_First; entry;)
    {
        KeyEntry* next = entry->next;
        FreeValues(entry);
        free(entry);
        entry = next;
    }
    m_First = nullptr;
}

BootConfigData::KeyEntry* BootConfigData::FindKey(const char* key, uint64_t length) const
{
    for (KeyEntry* entry = m_First; entry; entry = entry->next)
    {
        if (KeyEquals(entry->text, key, length))
            return entry;
    }
    return nullptr;
}

// Remembers the last entry on the way, so that a new key goes to the end and GetKeyAt lists keys
// in the order they first appeared. Null means out of memory, which has been logged.
BootConfigData::KeyEntry* BootConfigData::FindOrCreateKey(const char* key, uint64_t length)
{
    KeyEntry* last = nullptr;
    for (KeyEntry* entry = m_First; entry; entry = entry->next)
    {
        if (KeyEquals(entry->text, key, length))
            return entry;
        last = entry;
    }
    KeyEntry* entry = AllocateEntry<KeyEntry>(key, length);
    if (!entry)
    {
        ReportError("Boot configuration: out of memory storing a key%s", "");
        return nullptr;
    }
    entry->firstValue = nullptr;
    entry->lastValue = nullptr;
    if (last)
        last->next = entry;
    else
        m_First = entry;
    return entry;
}

// Adds to the values the key already has. A null value creates the key alone, which HasKey then
// reports with a value count of 0; an empty value is stored and counted.
void BootConfigData::Append(const char* key, uint64_t keyLength, const char* value, uint64_t valueLength)
{
    if (!key)
        return;
    KeyEntry* entry = FindOrCreateKey(key, keyLength);
    if (!entry || !value)
        return;
    ValueEntry* added = AllocateEntry<ValueEntry>(value, valueLength);
    if (!added)
    {
        ReportError("Boot configuration: out of memory storing a value of key '%s'", entry->text);
        return;
    }
    if (entry->lastValue)
        entry->lastValue->next = added;
    else
        entry->firstValue = added;
    entry->lastValue = added;
}

void BootConfigData::Append(const char* key, const char* value)
{
    if (!key)
        return;
    Append(key, strlen(key), value, value ? strlen(value) : 0);
}

// Replaces all values of the key; a null value leaves the key with none. The old values are freed
// before the new one is copied, so value must not point into this key's own values.
void BootConfigData::Set(const char* key, const char* value)
{
    if (!key)
        return;
    const uint64_t length = strlen(key);
    KeyEntry* entry = FindOrCreateKey(key, length);
    if (!entry)
        return;
    FreeValues(entry);
    if (value)
        Append(key, length, value, strlen(value));
}

bool BootConfigData::HasKey(const char* key) const { return key && FindKey(key, strlen(key)) != nullptr; }

// Null means an unknown key, a key without values or an index past the last value; HasKey tells
// the first case from the others.
const char* BootConfigData::GetValue(const char* key, uint32_t index) const
{
    if (!key)
        return nullptr;
    const KeyEntry* entry = FindKey(key, strlen(key));
    if (!entry)
        return nullptr;
    const ValueEntry* value = entry->firstValue;
    for (uint32_t i = 0; value && i < index; ++i)
        value = value->next;
    return value ? value->text : nullptr;
}

uint32_t BootConfigData::GetValueCount(const char* key) const
{
    const KeyEntry* entry = key ? FindKey(key, strlen(key)) : nullptr;
    uint32_t count = 0;
    for (const ValueEntry* value = entry ? entry->firstValue : nullptr; value; value = value->next)
        ++count;
    return count;
}

uint32_t BootConfigData::GetKeyCount() const
{
    uint32_t count = 0;
    for (const KeyEntry* entry = m_First; entry; entry = entry->next)
        ++count;
    return count;
}

const char* BootConfigData::GetKeyAt(uint32_t index) const
{
    const KeyEntry* entry = m_First;
    for (uint32_t i = 0; entry && i < index; ++i)
        entry = entry->next;
    return entry ? entry->text : nullptr;
}

// Repeated keys in the text add up: the lines "a=1" and "a=2" give a two values. Null text works
// like empty text, leaving just the arguments.
void BootConfigData::Parse(const char* const* arguments, int argumentCount, const char* text)
{
    Clear();
    uint64_t pos = 0;
    while (text && text[pos] != '\0')
    {
        // Also skips blank lines and the '\n' of a "\r\n" pair, whose '\r' has already closed the
        // line before.
        while (IsWhiteSpace(text[pos]))
            ++pos;
        if (text[pos] == '\0')
            break;

        const uint64_t keyStart = pos;
        // Only the first '=' separates: "a = b = c" gives key "a" and value "b = c". A line that
        // starts with '=' puts its value under the empty key.
        while (text[pos] != '=' && !IsLineEnd(text[pos]))
            ++pos;
        uint64_t keyEnd = pos;
        while (keyEnd > keyStart && IsBlank(text[keyEnd - 1]))
            --keyEnd;

        if (text[pos] != '=')
        {
            // A key without "=": the line end closes it. The key is never empty
            // here, since the line started with something other than "=".
            Append(text + keyStart, keyEnd - keyStart, nullptr, 0);
            // Steps over the line end but never over the terminator, or the loop would read beyond
            // the text.
            if (text[pos] != '\0')
                ++pos;
            continue;
        }

        ++pos;
        while (IsBlank(text[pos]))
            ++pos;
        const uint64_t valueStart = pos;
        while (!IsLineEnd(text[pos]))
            ++pos;
        uint64_t valueEnd = pos;
        while (valueEnd > valueStart && IsBlank(text[valueEnd - 1]))
            --valueEnd;
        // For "a=" the range is empty but the pointer is not null, so one empty value is stored,
        // unlike for a line with "a" alone.
        Append(text + keyStart, keyEnd - keyStart, text + valueStart, valueEnd - valueStart);
        if (text[pos] != '\0')
            ++pos;
    }
    AddArgs(arguments, argumentCount);
}

void BootConfigData::InitFromArgs(const char* const* arguments, int argumentCount)
{
    Clear();
    AddArgs(arguments, argumentCount);
}

// Arguments "-a 1 2 -b -5" give a the values 1 and 2, and b the value -5. Naming a key again drops
// what it had, so "-a 1 -a 2" leaves only 2. Values ahead of the first key go to the empty key.
void BootConfigData::AddArgs(const char* const* arguments, int argumentCount)
{
    if (!arguments || argumentCount <= 0)
        return;
    const char* currentKey = "";
    for (int i = 0; i < argumentCount; ++i)
    {
        const char* argument = arguments[i];
        if (!argument)
            continue;
        // A dash followed by a digit is a negative number and a lone dash is plain text, so both
        // are values. Only one dash is removed: "--x" names the key "-x".
        const char next = argument[0] == '-' ? argument[1] : '\0';
        if (next != '\0' && !(next >= '0' && next <= '9'))
        {
            currentKey = argument + 1;
            // Clears the values from the file or from an earlier use, and makes the key exist even
            // when no value follows.
            Set(currentKey, nullptr);
            continue;
        }
        Append(currentKey, argument);
    }
}

// Every failure returns before Parse or skips it, so the store keeps its old contents and the
// arguments are not applied either. A file that cannot be opened is not logged; the other failures
// are.
bool BootConfigData::LoadFile(const char* const* arguments, int argumentCount, const char* path)
{
    if (!path)
        return false;
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;

    struct stat info;
    // Asks the open handle rather than the path, so the answer concerns the very file that is read
    // below.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        fclose(file);
        ReportError("Boot configuration '%s' is not a regular file", path);
        return false;
    }
    if (info.st_size < 0 || info.st_size > kMaxFileSize)
    {
        fclose(file);
        ReportError("Boot configuration '%s' is too large to be read", path);
        return false;
    }

    const size_t size = static_cast<size_t>(info.st_size);
    char stackBuffer[kStackBufferSize];
    char* buffer = stackBuffer;
    // One byte is added for the terminator: 1998 bytes still fit on the stack, 1999 go to the
    // heap.
    if (size + 1 > kStackBufferSize)
    {
        buffer = static_cast<char*>(AllocateMemory(size + 1, 1, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, kReadBufferLine));
        if (!buffer)
        {
            fclose(file);
            ReportError("Boot configuration '%s': out of memory reading it", path);
            return false;
        }
    }

    const size_t read = size ? fread(buffer, 1, size, file) : 0;
    fclose(file);
    const bool complete = read == size;
    if (complete)
    {
        // Parse finds the end of the text by this zero. A zero byte inside the file would end the
        // parsing there.
        buffer[size] = '\0';
        Parse(arguments, argumentCount, buffer);
    }
    else
    {
        ReportError("Boot configuration '%s' could not be read completely", path);
    }
    if (buffer != stackBuffer)
        FreeMemory(buffer, kMemTempAlloc);
    return complete;
}

BootConfigData& GetBootConfig() { return gBootConfig; }

bool HasBootConfigKey(const char* key) { return gBootConfig.HasKey(key); }

// The format and its arguments build the path, printf style, so the argument types must match the
// format.
bool LoadGlobalBootConfig(const char* const* arguments, int argumentCount, const char* pathFormat, ...)
{
    if (!pathFormat)
        return false;
    char path[kMaxPathLength];
    va_list args;
    va_start(args, pathFormat);
    const int length = vsnprintf(path, sizeof(path), pathFormat, args);
    va_end(args);
    // vsnprintf returns the length the full text needs, so a result of 4096 or more means the path
    // was cut; 4095 characters still fit.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path))
    {
        ReportError("Boot configuration path is too long: %s", path);
        return false;
    }
    return gBootConfig.LoadFile(arguments, argumentCount, path);
}

// Reads a leading decimal number and ignores what follows: "12abc" gives 12, while "abc", empty
// text and null give the default. 3000000000 is out of range here and gives the default as well.
int32_t ParseBootConfigInt(const char* value, int32_t defaultValue)
{
    // Read wide so that out-of-range text falls back instead of wrapping.
    long long parsed = 0;
    if (!value || sscanf(value, "%lld", &parsed) != 1)
        return defaultValue;
    if (parsed < INT32_MIN || parsed > INT32_MAX)
        return defaultValue;
    return static_cast<int32_t>(parsed);
}

uint32_t ParseBootConfigUInt(const char* value, uint32_t defaultValue)
{
    long long parsed = 0;
    if (!value || sscanf(value, "%lld", &parsed) != 1)
        return defaultValue;
    // The signed wide read lets negative text be recognised: "-1" gives the default instead of
    // wrapping to 4294967295.
    if (parsed < 0 || parsed > static_cast<long long>(UINT32_MAX))
        return defaultValue;
    return static_cast<uint32_t>(parsed);
}

// Null or empty text means true, so a key given without a value switches its setting on. The
// default applies only to words not listed here, so a caller that wants it for an absent key must
// test HasKey first.
bool ParseBootConfigBool(const char* value, bool defaultValue)
{
    if (!value || value[0] == '\0')
        return true;
    if (WordEquals(value, "true") || WordEquals(value, "yes") || WordEquals(value, "1") || WordEquals(value, "on"))
        return true;
    if (WordEquals(value, "false") || WordEquals(value, "no") || WordEquals(value, "0") || WordEquals(value, "off"))
        return false;
    return defaultValue;
}
