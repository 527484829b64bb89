#pragma once
// The base of every texture (class 27): sampling settings, readability and
// the size queries the scripts see.
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector2.h"

struct TextureSettings
{
    int32_t filterMode = 1;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    int32_t wrapU = 0;
    int32_t wrapV = 0;
    int32_t wrapW = 0;
};

class Texture : public NamedObject
{
public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    virtual int32_t GetDataWidth() const { return 0; }
    virtual int32_t GetDataHeight() const { return 0; }
    virtual bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // (1 / width, 1 / height) of the data; 0 for an empty side.
    virtual Vector2f GetTexelSize() const;
    // Hands the settings to the device; counted so callers can see it happen.
    virtual void ApplySettings() { ++m_SettingsApplyCount; }

    const TextureSettings& GetSettings() const { return m_Settings; }
    // Each stores and re-applies only when the value differs (wrap: any of U, V, W).
    void SetWrapMode(int32_t mode);
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    int32_t GetSettingsApplyCount() const { return m_SettingsApplyCount; }

protected:
    TextureSettings m_Settings;
    bool m_IsReadable = false;
    int32_t m_SettingsApplyCount = 0;
};
