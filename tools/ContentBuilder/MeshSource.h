#pragma once
// A Mesh source's geometry: the "mesh" member beside its fields, built into
// the mesh through the mesh's own operations (vertices, channels, sub-mesh
// indices, bone weights, bounds) and then written by its own transfer.
#include <cstdint>
#include <string>
#include <vector>
#include "tools/ContentBuilder/JsonSource.h"

class Mesh;

// Fields a mesh with a "mesh" member takes from it, not from its source.
bool IsMeshSourceField(const std::string& name);

// False with the source's file and line: malformed members, channels of the
// wrong length, an index past the vertex count.
bool BuildMeshSource(Mesh& mesh, const JsonValue& source, const std::string& fileName, ContentError& error);

// With "streamed": true, the built vertex bytes move to the end of resource
// (16-aligned) and m_StreamData names them in resourceName; the mesh keeps
// their layout only. False for a compressed mesh.
bool StreamMeshVertices(Mesh& mesh, const JsonValue& source, const std::string& fileName, const std::string& resourceName,
                        std::vector<uint8_t>& resource, ContentError& error);
