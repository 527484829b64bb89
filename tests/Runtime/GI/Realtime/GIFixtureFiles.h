#pragma once
// GI data files of a test's own, written into a folder: six per system
// (whose workspace and core name the system's solver identifier), two per
// probe set, each named by its data hash as the runtime looks for it.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/GI/GIDataFiles.h"

inline std::vector<uint8_t> IdentifierBytes(const Hash128& identifier, size_t length = 16)
{
    std::vector<uint8_t> bytes(length, 0);
    std::memcpy(bytes.data(), identifier.u64, std::min(length, sizeof(identifier.u64)));
    return bytes;
}

inline void WriteGIFixtureFile(const std::string& folder, const Hash128& hash, const char* extension, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::path(folder) / GetGIHashFileName(hash, extension).c_str();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A system of a width x height output, 4 sample points, one cluster, an
// RGBX texture of its size filled with rgbxByte and a chart mask of one
// chart at the size its albedo is rendered (twice the output's);
// identifierBytes below 16 names nothing.
inline void WriteGISystemFixtureFiles(const std::string& folder, const Hash128& dataHash, const Hash128& kitIdentifier, int32_t width,
                                      int32_t height, uint8_t rgbxByte = 9, size_t identifierBytes = 16)
{
    const std::vector<uint8_t> named = IdentifierBytes(kitIdentifier, identifierBytes);
    WriteGIFixtureFile(folder, dataHash, "iws.neo", WriteGIDataObjectBytes(kGIInputWorkspaceVersion, 4, 0, named));
    WriteGIFixtureFile(folder, dataHash, "vis", WriteGIVisibilityBytes({1, 2}));
    WriteGIFixtureFile(folder, dataHash, "rsc.neo", WriteGIDataObjectBytes(kGIRadSystemCoreVersion, width, height, named));
    WriteGIFixtureFile(folder, dataHash, "caw", WriteGIDataObjectBytes(kGIMaterialDataVersion, 1, 0, {5}));
    WriteGIFixtureFile(folder, dataHash, "rgb", WriteGIRGBXTextureBytes(width, height, std::vector<uint8_t>(size_t(width * height * 4), rgbxByte)));
    std::vector<uint8_t> mask;
    for (int32_t word : {width * 2, height * 2})
        for (int shift = 0; shift < 32; shift += 8)
            mask.push_back(uint8_t(uint32_t(word) >> shift));
    mask.resize(mask.size() + size_t(width * height * 16), 0);
    WriteGIFixtureFile(folder, dataHash, "ecm", mask);
}

inline void WriteGIProbeSetFixtureFiles(const std::string& folder, const Hash128& dataHash, const Hash128& kitIdentifier, int32_t probes,
                                        size_t identifierBytes = 16)
{
    WriteGIFixtureFile(folder, dataHash, "rpc.neo",
                       WriteGIDataObjectBytes(kGIRadProbeSetCoreVersion, probes, 0, IdentifierBytes(kitIdentifier, identifierBytes)));
    std::vector<uint8_t> positions;
    for (int shift = 0; shift < 32; shift += 8)
        positions.push_back(uint8_t(uint32_t(probes) >> shift));
    positions.resize(positions.size() + size_t(probes) * 16, 0);
    WriteGIFixtureFile(folder, dataHash, "pos", positions);
}
