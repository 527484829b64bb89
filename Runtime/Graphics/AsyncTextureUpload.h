#pragma once
// The texture client of the upload manager: a texture's streamed pixels are
// read into the ring and handed to the device on the render thread.
#include <cstdint>
#include "Runtime/Graphics/AsyncUploadTypes.h"

class Texture;

// Fills a request from the texture and queues its file range; with
// notifyWhenRead the texture hears when the read has ended.
AsyncUploadHandle BeginAsyncTextureUpload(Texture& texture, int32_t mipsToSkip, bool notifyWhenRead);
