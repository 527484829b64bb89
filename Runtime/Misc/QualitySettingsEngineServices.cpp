#include "Runtime/Misc/QualitySettingsEngineServices.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/QualitySettingsServices.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Misc/PlayerPrefs.h"

namespace QualitySettingsEngineServicesDetail
{
int32_t ReadQualityLevelPreference(int32_t fallback)
{
    // An entry of another kind under the key answers the fallback.
    return PlayerPrefs::GetInt("QuarnGraphicsQuality", fallback);
}

void RefreshEverySprite()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(Sprite::GetClassType(), sprites, true);
    for (Object* sprite : sprites)
        static_cast<Sprite*>(sprite)->GetRenderData().SetDirty();
}
} // namespace QualitySettingsEngineServicesDetail

void InstallQualitySettingsEngineServices()
{
    static QualitySettingsServices services = [] {
        QualitySettingsServices table = MakeDefaultQualitySettingsServices();
        table.readLevelPreference = &QualitySettingsEngineServicesDetail::ReadQualityLevelPreference;
        table.refreshSprites = &QualitySettingsEngineServicesDetail::RefreshEverySprite;
        return table;
    }();
    SetQualitySettingsServices(&services);
}
