#pragma once
// The owner of a media loader as the loader sees it: the engine's platform
// video playback, a MediaComponent whose audio-track table the loader's taps
// query, with the play operation a play waiting for the audio calls. The
// playback itself (textures, scripts) belongs to its own implementation; the
// record below is what it hands the loader.
#include "Modules/Video/Public/Base/MediaComponent.h"

class AVFoundationMediaLoader;
class Texture2D;
class TextureCache;

class AVFoundationVideoPlayback : public MediaComponent
{
public:
    // Starts playback once the loader is ready.
    virtual void Play() = 0;
};

// Turns the loader's pixel buffers into an engine texture.
struct PixelBufferBlitter
{
    TextureCache* textureCache = nullptr;
    Texture2D* texture = nullptr;
};

// The owner's record: the loader reads the first two fields; its audio taps
// keep the record's address, so the owner keeps it until the loader is gone
// (after StopOutput).
struct PlayerPriv
{
    AVFoundationMediaLoader* loader = nullptr;
    AVFoundationVideoPlayback* playback = nullptr;
    bool ownerFlag = false;
    PixelBufferBlitter blitter;
};
