#pragma once
// Writes a sub-program's program code and parameter layout as one entry of a
// shader's program blob, in the layout the player's reader takes.
#include <cstdint>
#include <string>
#include <vector>

struct SerializedSubProgram;

struct GpuProgramBlobEntryKeywords
{
    std::vector<std::string> global;
    // Written only by versions that carry local keywords.
    std::vector<std::string> local;
};

// The sub-program's own vectors and matrices go in the loose-value block,
// each constant buffer in a block of its own with its structures (when the
// version has them); textures, buffer bindings, buffers, random-write
// resources and samplers in the resource list. Fields a version cannot hold
// are left out.
std::vector<uint8_t> WriteGpuProgramBlobEntry(const SerializedSubProgram& subProgram, const GpuProgramBlobEntryKeywords& keywords,
                                              uint32_t version);
