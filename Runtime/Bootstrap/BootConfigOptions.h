#pragma once
// Typed boot options: one static object per option, declared by the module
// that reads it. Construction only records the name and the default (constant
// initialisation), so the objects can be read at any time. A null data pointer
// means the global boot configuration.
#include <cstdint>

class BootConfigData;

class BootConfigOption
{
public:
    const char* GetName() const { return m_Name; }
    bool IsPresent() const;

protected:
    constexpr BootConfigOption(const char* name, BootConfigData* data) : m_Data(data), m_Name(name) {}
    // The value at the index, or null when the key or the value is missing.
    const char* GetRawValue(uint32_t index) const;

    BootConfigData* m_Data;
    const char* m_Name;
};

class BootConfigIntOption : public BootConfigOption
{
public:
    constexpr BootConfigIntOption(const char* name, int32_t defaultValue, BootConfigData* data = nullptr)
        : BootConfigOption(name, data), m_Default(defaultValue)
    {
    }
    int32_t Get(uint32_t index = 0) const;
    int32_t GetDefault() const { return m_Default; }

private:
    int32_t m_Default;
};

class BootConfigUIntOption : public BootConfigOption
{
public:
    constexpr BootConfigUIntOption(const char* name, uint32_t defaultValue, BootConfigData* data = nullptr)
        : BootConfigOption(name, data), m_Default(defaultValue)
    {
    }
    uint32_t Get(uint32_t index = 0) const;
    uint32_t GetDefault() const { return m_Default; }

private:
    uint32_t m_Default;
};

class BootConfigBoolOption : public BootConfigOption
{
public:
    constexpr BootConfigBoolOption(const char* name, bool defaultValue, BootConfigData* data = nullptr)
        : BootConfigOption(name, data), m_Default(defaultValue)
    {
    }
    // True for a key given without a value.
    bool Get(uint32_t index = 0) const;
    bool GetDefault() const { return m_Default; }

private:
    bool m_Default;
};

class BootConfigTextOption : public BootConfigOption
{
public:
    constexpr BootConfigTextOption(const char* name, const char* defaultValue, BootConfigData* data = nullptr)
        : BootConfigOption(name, data), m_Default(defaultValue)
    {
    }
    // The value itself; null when the key is present without a value at the
    // index, the default when the key is absent.
    const char* Get(uint32_t index = 0) const;
    const char* GetDefault() const { return m_Default; }

private:
    const char* m_Default;
};
