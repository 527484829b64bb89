/*
 * Finds, opens and parses the hash-named GI files and hands each result to the caller as an owned
 * object. Every typed reader goes through ReadGIFile, supplying only an extension, a parse
 * function and the matching release function. ReadGIFile builds the relative path, opens it with
 * OpenGIHashFile, parses through a stream over the file and drops the object if the stream ended
 * in error. LoadSystemGIData runs six of these readers with one hash, so only the extension tells
 * the files apart.
 */
#include "Runtime/GI/GIDataFiles.h"
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/Realtime/QuarnGeoStream.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringConversion.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/ResolvePathThroughVFS.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace GIDataFileReading
{
const char* const kSourceFile = "Runtime/GI/GIDataFiles.cpp";

// The line number logged is the one inside this helper, so the message text has to tell one
// failure from another.
void LogGIFileError(const core::string& message)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

// The platform tag comes after the kind: "iws" with index -1 gives "iws.neo".
core::string PlatformExtension(const char* tag, int32_t platformIndex)
{
    return Format("%s.%s", tag, GetGIPlatformTag(platformIndex));
}

ChartMask* ReadChartMaskObject(GIInputStream& stream)
{
    // Read needs an existing mask to fill, so an empty one without an id array is made first. If
    // that allocation fails, the null mask is returned and nothing is read.
    ChartMask* mask = ChartMask::Create(0, 0);
    if (mask && !ChartMask::Read(*mask, stream))
    {
        ChartMask::Destroy(mask);
        return nullptr;
    }
    return mask;
}

// The release function must match what the read function allocates, since it is the one used when
// a parsed object has to be thrown away.
template <class T, class ReadFunction, class ReleaseFunction>
bool ReadGIFile(T*& out, const core::string& folder, const Hash128& hash, const core::string& extension, uint32_t flags,
                ReadFunction read, ReleaseFunction release)
{
    const core::string relativePath = GetGIHashFileName(hash, extension.c_str());
    FileAccessor file;
    // Returns before out is assigned, so the caller's pointer survives a file that does not open.
    if (!OpenGIHashFile(file, folder, relativePath, flags))
        return false;
    T* object = nullptr;
    {
        // The inner scope ends the stream and its source, which both depend on the file, before
        // the file is closed.
        FileAccessorGIFile source(file);
        QuarnGeoStream stream(source);
        object = read(stream);
        // A reader that stopped short of a failed read still hands back nothing.
        if (object && !stream.IsOk())
        {
            release(object);
            object = nullptr;
        }
    }
    file.Close();
    // The old pointer in out is overwritten without being released, so the caller must not leave
    // the last reference to an object there. A parse failure stores null.
    out = object;
    if (!object && !(flags & kGIFileSilent))
        LogGIFileError(Format("Failed reading from: '%s'.\n", relativePath.c_str()));
    return object != nullptr;
}

// One release function for the kinds whose pointers convert to GIDataObject; ReadGIFile calls it
// with the concrete type.
void ReleaseDataObject(GIDataObject* object) { ReleaseGIDataObject(object); }
}

using namespace GIDataFileReading;

const char* GetGIPlatformTag(int32_t platformIndex)
{
    // Index -1 is an alias of 5, so both name the same files.
    if (platformIndex == -1)
        platformIndex = 5;
    switch (platformIndex)
    {
        case 0: return "ref";
        case 1: return "sse";
        case 5: return "neo";
        default: return "nil";
    }
}

core::string GetGIHashFileName(const Hash128& hash, const char* extension)
{
    const core::string text = Hash128ToString(hash);
    // "%.2s" takes the first two characters of the hash text as the folder: a text starting "ab12"
    // with extension "vis" gives "ab/ab12....vis", the file name carrying the full text.
    return Format("%.2s/%s.%s", text.c_str(), text.c_str(), extension);
}

bool OpenGIHashFile(FileAccessor& file, const core::string& folder, const core::string& relativePath, uint32_t flags)
{
    core::string path = AppendPathName(folder.c_str(), relativePath.c_str());
    VirtualFileSystem* fileSystem = GetFileSystem();
    // The folder decides whether the joined path is resolved. Without a file system the path is
    // resolved too, as there is nothing to ask whether it is absolute.
    if (!fileSystem || !fileSystem->IsAbsolute(folder.c_str()))
        path = ResolvePathThroughVFS(path.c_str());
    // On success the file stays open and closing it is up to the caller, as ReadGIFile does after
    // parsing.
    if (file.Open(path.c_str(), kFileRead))
        return true;
    if (!(flags & kGIFileSilent))
        LogGIFileError(Format("Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n", relativePath.c_str(), path.c_str()));
    return false;
}

bool ReadInputWorkspaceFile(GIInputWorkspace*& out, const core::string& folder, const Hash128& hash, int32_t platformIndex, uint32_t flags)
{
    return ReadGIFile(out, folder, hash, PlatformExtension("iws", platformIndex), flags, ReadGIInputWorkspace, ReleaseDataObject);
}

bool ReadRadSystemCoreFile(GIRadSystemCore*& out, const core::string& folder, const Hash128& hash, int32_t platformIndex, uint32_t flags)
{
    return ReadGIFile(out, folder, hash, PlatformExtension("rsc", platformIndex), flags, ReadGIRadSystemCore, ReleaseDataObject);
}

bool ReadRadProbeSetCoreFile(GIRadProbeSetCore*& out, const core::string& folder, const Hash128& hash, int32_t platformIndex, uint32_t flags)
{
    return ReadGIFile(out, folder, hash, PlatformExtension("rpc", platformIndex), flags, ReadGIRadProbeSetCore, ReleaseDataObject);
}

bool ReadVisibilityDataFile(GIVisibilityData*& out, const core::string& folder, const Hash128& hash, uint32_t flags)
{
    return ReadGIFile(out, folder, hash, "vis", flags, ReadGIVisibilityData, ReleaseGIVisibilityData);
}

bool ReadRGBXTextureFile(GIRGBXTexture*& out, const core::string& folder, const Hash128& hash, uint32_t flags)
{
    return ReadGIFile(out, folder, hash, "rgb", flags, ReadGIRGBXTexture, ReleaseGIRGBXTexture);
}

bool ReadChartMaskFile(ChartMask*& out, const core::string& folder, const Hash128& hash, uint32_t flags)
{
    // Chart masks have their own reader and release pair because they are plain records, not data
    // objects.
    return ReadGIFile(out, folder, hash, "ecm", flags, ReadChartMaskObject, ChartMask::Destroy);
}

bool ReadMaterialDataFile(GIMaterialData*& out, const core::string& folder, const Hash128& hash, uint32_t flags)
{
    return ReadGIFile(out, folder, hash, "caw", flags, ReadGIMaterialData, ReleaseDataObject);
}

bool ReadProbeSetPositionsFile(ProbeSetPositions*& out, const core::string& folder, const Hash128& hash, uint32_t flags)
{
    return ReadGIFile(out, folder, hash, "pos", flags, ProbeSetPositions::Read, ProbeSetPositions::Release);
}

bool LoadSystemGIData(const core::string& folder, const Hash128& hash, RadiosityData& data)
{
    // Platform index -1 selects the "neo" files here and for the system core; the other four kinds
    // have no platform tag. The results are joined with &= because && would skip the remaining
    // readers after the first failure. Objects that did load stay in the record even when the
    // result is false, and belong to it.
    bool all = ReadInputWorkspaceFile(data.inputWorkspace, folder, hash, -1, 0);
    all &= ReadVisibilityDataFile(data.visibilityData, folder, hash, 0);
    all &= ReadRadSystemCoreFile(data.systemCore, folder, hash, -1, 0);
    all &= ReadMaterialDataFile(data.materialData, folder, hash, 0);
    all &= ReadRGBXTextureFile(data.rgbxTexture, folder, hash, 0);
    all &= ReadChartMaskFile(data.chartMask, folder, hash, 0);
    return all;
}
