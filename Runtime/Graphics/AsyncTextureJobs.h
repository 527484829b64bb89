#pragma once
// The jobs of asynchronous texture loading and the upload descriptions they
// and the finishing step share; used only by AsyncTextureUpload.cpp. Each
// job takes the request (TextureUploadInstruction*) as its data.
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"

struct TextureUploadInstruction;
struct TextureUploadParams;

// On a job worker, or at once on the calling thread without workers (the
// fence then stays empty).
JobFence ScheduleTextureJob(JobFunc job, void* request, const JobFence& dependsOn);

// Fills the uncompressed view bilinearly and the converted view at its own
// size with the edges extended (block copies for block formats).
void ConvertTextureDataJob(void* request);
// Moves each cube face's chain below the skipped mips after the read data.
void RepackCubemapFacesJob(void* request);
// Decodes Crunch data, dropping the top mips the device would skip; a
// failure is logged and the request completes without an upload.
void DoDeCruncherJob(void* request);
// Creates the device textures on this job thread.
void AsyncCreateTexturesJob(void* request);
// Fills the texture of description request->uploadStep.
void UpdateTextureDataJob(void* request);

// One upload per device texture: the main one and, with a secondary copy,
// the second; returns how many.
int32_t GetTextureUploadParamsList(const TextureUploadInstruction& request, TextureUploadParams (&out)[2]);
