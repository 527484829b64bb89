#pragma once
// The kit's memory hooks (the kit's own memory under the four kit labels,
// 16-byte aligned) and file hooks (files opened through the virtual file
// system; a path that could leave the data folders is refused as not found;
// the names and handles of registered download streams go to their reader).
#include "Platform/Audio/KitTypes.h"

void InstallAudioKitMemoryHooks();
KitResult InstallAudioKitFileHooks(KitSystem* system);

KitResult AudioKitFileOpen(const char* name, int32_t unicode, uint32_t* fileSize, void** handle, void** userData);
KitResult AudioKitFileClose(void* handle, void* userData);
KitResult AudioKitFileRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void* userData);
KitResult AudioKitFileSeek(void* handle, uint32_t position, void* userData);
