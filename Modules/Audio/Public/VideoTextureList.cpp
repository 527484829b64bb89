/*
 * Keeps the video textures as borrowed pointers and runs each player event over them through one
 * shared walk. Adding and removing change the same array the walk reads.
 */
#include "Modules/Audio/Public/VideoTextureList.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<VideoTextureList> gVideoTextureList(kMemVideo);
RuntimeStatic<WebCamRecordList> gWebCamRecordList(kMemWebCam);

template <class Visit>
void WalkVideoTextures(Visit visit)
{
    dynamic_array<VideoTexture*>& entries = GetVideoTextureList().entries;
    // Indexed because an iterator would not survive the array growing; removing an entry during a
    // visit would shift the next one past the walk.
    for (size_t i = 0; i < entries.size(); ++i)
        visit(*entries[i]);
}
} // namespace

VideoTextureList::VideoTextureList() : entries(kMemTexture) {}

WebCamRecordList::WebCamRecordList() : records(kMemWebCam) {}

VideoTextureList& GetVideoTextureList()
{
    return *gVideoTextureList;
}

WebCamRecordList& GetWebCamRecordList()
{
    return *gWebCamRecordList;
}

void AddVideoTexture(VideoTexture* texture)
{
    // Null is dropped, as the walks dereference each entry unchecked.
    if (texture)
        GetVideoTextureList().entries.push_back(texture);
}

void RemoveVideoTexture(VideoTexture* texture)
{
    dynamic_array<VideoTexture*>& entries = GetVideoTextureList().entries;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Only the first match goes, so a texture added twice stays once; an unknown one changes
        // nothing.
        if (entries[i] == texture)
        {
            entries.erase(entries.begin() + i);
            return;
        }
    }
}

void ShutdownVideoTextureEntries()
{
    WalkVideoTextures([](VideoTexture& texture) {
        texture.OnPlayerShutdown();
        texture.ReleaseDeviceCopy(false);
        texture.UploadDeviceCopy();
    });
}

void UpdateVideoTextureEntries()
{
    WalkVideoTextures([](VideoTexture& texture) {
        // Cleared for disabled textures too, and before Update so that a mark set there lasts.
        texture.updatedThisFrame = false;
        if (texture.updatesEnabled)
            texture.Update();
    });
}

void PrepareVideoTextureEntriesForSceneChange()
{
    WalkVideoTextures([](VideoTexture& texture) { texture.OnSceneChange(); });
}

void ResetVideoTextureEntries()
{
    WalkVideoTextures([](VideoTexture& texture) { texture.Reset(); });
}

void VideoTextureEntriesSceneLoaded()
{
    WalkVideoTextures([](VideoTexture& texture) { texture.SceneLoaded(); });
}
