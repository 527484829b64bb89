#pragma once
// A Mesh source's geometry: the "mesh" member beside its fields, built into
// the mesh through the mesh's own operations (vertices, channels, sub-mesh
// indices, bone weights, bounds) and then written by its own transfer.
#include <string>
#include "tools/ContentBuilder/JsonSource.h"

class Mesh;

// Fields a mesh with a "mesh" member takes from it, not from its source.
bool IsMeshSourceField(const std::string& name);

// False with the source's file and line: malformed members, channels of the
// wrong length, an index past the vertex count.
bool BuildMeshSource(Mesh& mesh, const JsonValue& source, const std::string& fileName, ContentError& error);
