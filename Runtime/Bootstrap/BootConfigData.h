#pragma once
// Boot configuration: the options that must be known before the engine's
// managers exist. The "boot.config" file of the Data folder and the process's
// command-line arguments fill one list of keys, each with a list of text
// values. The global instance is filled before the memory manager starts, so
// its entries come straight from the C heap.
#include <cstdint>

class BootConfigData
{
public:
    constexpr BootConfigData() = default;
    ~BootConfigData() { Clear(); }
    BootConfigData(const BootConfigData&) = delete;
    BootConfigData& operator=(const BootConfigData&) = delete;

    void Clear();
    // Clears, reads the text (NUL-terminated), then adds the arguments.
    void Parse(const char* const* arguments, int argumentCount, const char* text);
    // Reads a whole file and parses it with the arguments; false when the file
    // cannot be opened or read (the configuration is then left untouched).
    bool LoadFile(const char* const* arguments, int argumentCount, const char* path);
    // Clears and adds the arguments only.
    void InitFromArgs(const char* const* arguments, int argumentCount);
    // "-key" (not a dash and digit) starts a key and drops its values; any other
    // argument is a value of the current key, the empty key before the first.
    void AddArgs(const char* const* arguments, int argumentCount);

    // A null value only makes sure the key exists; a null key does nothing.
    void Append(const char* key, const char* value);
    void Append(const char* key, uint64_t keyLength, const char* value, uint64_t valueLength);
    // Drops the key's values, then adds the value when it is not null.
    void Set(const char* key, const char* value);

    bool HasKey(const char* key) const;
    // The index-th value (0 = first), or null when the key or the value is missing.
    const char* GetValue(const char* key, uint32_t index = 0) const;
    uint32_t GetValueCount(const char* key) const;
    // Keys in order of first appearance, spelled as first met.
    uint32_t GetKeyCount() const;
    const char* GetKeyAt(uint32_t index) const;

private:
    struct ValueEntry;
    struct KeyEntry;

    KeyEntry* FindKey(const char* key, uint64_t length) const;
    KeyEntry* FindOrCreateKey(const char* key, uint64_t length);
    static void FreeValues(KeyEntry* entry);

    KeyEntry* m_First = nullptr;
};

BootConfigData& GetBootConfig();
bool HasBootConfigKey(const char* key);
// Formats the path printf-style and loads it into the global instance.
bool LoadGlobalBootConfig(const char* const* arguments, int argumentCount, const char* pathFormat, ...)
    __attribute__((format(printf, 3, 4)));

// Typed readings of one value; a missing value or text that does not match
// gives the default.
int32_t ParseBootConfigInt(const char* value, int32_t defaultValue);
uint32_t ParseBootConfigUInt(const char* value, uint32_t defaultValue);
// A missing or empty value, "true", "yes", "1", "on" give true; "false", "no",
// "0", "off" give false (any case); other text gives the default.
bool ParseBootConfigBool(const char* value, bool defaultValue);
