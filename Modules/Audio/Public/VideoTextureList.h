#pragma once
// The audio module's list of video textures, which its five video-texture
// walks visit, and the web-camera records beside it. Nothing in this player
// adds an entry; both lists stay empty.
#include <cstddef>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class VideoTexture
{
public:
    virtual ~VideoTexture() = default;
    // The frame's update, while updatesEnabled.
    virtual void Update() = 0;
    virtual void OnSceneChange() = 0;
    virtual void OnPlayerShutdown() = 0;
    // The fourth and fifth walks.
    virtual void Reset() = 0;
    virtual void SceneLoaded() = 0;
    // The texture's device copy: released (false keeps a copy that cannot be
    // made again from kept pixels), then made again from the pixels.
    virtual void ReleaseDeviceCopy(bool forceUnloadAll) = 0;
    virtual void UploadDeviceCopy() = 0;

    bool updatedThisFrame = false;
    bool updatesEnabled = false;
};

// The array lives under the "Texture" label, the list object under "Video".
class VideoTextureList
{
public:
    VideoTextureList();
    dynamic_array<VideoTexture*> entries;
};

// A web camera in use; its name leads the record.
struct WebCamRecord
{
    core::string name;
};

class WebCamRecordList
{
public:
    WebCamRecordList();
    dynamic_array<WebCamRecord> records;
};

VideoTextureList& GetVideoTextureList();
WebCamRecordList& GetWebCamRecordList();

// Entries join at the end and leave from where they are; never during a walk.
void AddVideoTexture(VideoTexture* texture);
void RemoveVideoTexture(VideoTexture* texture);

// The walks, each over the list from its first entry to its end, reading
// the end again after each entry.
void ShutdownVideoTextureEntries();
void UpdateVideoTextureEntries();
void PrepareVideoTextureEntriesForSceneChange();
void ResetVideoTextureEntries();
void VideoTextureEntriesSceneLoaded();
