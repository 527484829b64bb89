#pragma once
// The GI data files of a scene: one small file per system or probe set and
// kind, named after the data hash, below the scene's GI folder:
//   <GI folder>/<first two hex digits>/<32 hex digits>.<kind>[.<platform tag>]
// Readers take (out, folder, hash[, platform index], flags). On a file that
// does not open they return false and leave out untouched; on one that does
// not parse they store null, log "Failed reading from" and return false.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

class FileAccessor;
struct GIInputWorkspace;
struct GIVisibilityData;
struct GIRadSystemCore;
struct GIMaterialData;
struct GIRadProbeSetCore;
class GIRGBXTexture;
struct ChartMask;
struct ProbeSetPositions;
struct RadiosityData;

enum GIFileFlags : uint32_t
{
    kGIFileSilent = 1u << 0, // no message on failure
};

// "ref" (0), "sse" (1), "neo" (5 and -1), "nil" otherwise.
const char* GetGIPlatformTag(int32_t platformIndex);
core::string GetGIHashFileName(const Hash128& hash, const char* extension);
// Joins the folder and the relative path with one "/", resolving a folder
// the file system does not call absolute, and opens the file for reading.
bool OpenGIHashFile(FileAccessor& file, const core::string& folder, const core::string& relativePath, uint32_t flags);

bool ReadInputWorkspaceFile(GIInputWorkspace*& out, const core::string& folder, const Hash128& hash, int32_t platformIndex, uint32_t flags);
bool ReadRadSystemCoreFile(GIRadSystemCore*& out, const core::string& folder, const Hash128& hash, int32_t platformIndex, uint32_t flags);
bool ReadRadProbeSetCoreFile(GIRadProbeSetCore*& out, const core::string& folder, const Hash128& hash, int32_t platformIndex, uint32_t flags);
bool ReadVisibilityDataFile(GIVisibilityData*& out, const core::string& folder, const Hash128& hash, uint32_t flags);
bool ReadRGBXTextureFile(GIRGBXTexture*& out, const core::string& folder, const Hash128& hash, uint32_t flags);
bool ReadChartMaskFile(ChartMask*& out, const core::string& folder, const Hash128& hash, uint32_t flags);
bool ReadMaterialDataFile(GIMaterialData*& out, const core::string& folder, const Hash128& hash, uint32_t flags);
bool ReadProbeSetPositionsFile(ProbeSetPositions*& out, const core::string& folder, const Hash128& hash, uint32_t flags);

// Reads the six system kinds into the record; true only when all six read.
// Every reader runs, so each missing file reports itself.
bool LoadSystemGIData(const core::string& folder, const Hash128& hash, RadiosityData& data);
