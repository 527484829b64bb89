#pragma once
// Sets an object's fields by name along its class's running type tree: the
// class's default bytes (as its own Transfer writes them) are walked node by
// node, and every field the source names is replaced by the source's value.
// The same walk rewrites the references of finished bytes into file-local
// references.
#include <cstdint>
#include <string>
#include <vector>
#include "tools/ContentBuilder/JsonSource.h"

class TypeTree;

// Turns a reference value of the sources ({"ref": id} or {"file": name,
// "ref": id}; null for none) into an instance id.
class ReferenceResolver
{
public:
    virtual ~ReferenceResolver() = default;
    // `targetClass` is the class the field refers to ("GameObject" for
    // "PPtr<GameObject>"). False with a message for a dangling reference or
    // one to an object of another class.
    virtual bool Resolve(const JsonValue& value, const char* targetClass, int32_t& instanceID, std::string& message) = 0;
};

// Turns an instance id held in written data into {fileID, pathID}.
class ReferenceMapper
{
public:
    virtual ~ReferenceMapper() = default;
    virtual bool Map(int32_t instanceID, int32_t& fileID, int64_t& pathID, std::string& message) = 0;
};

// `defaults` are the object's bytes written with file-local identifiers
// clear; `fields` is the source's object of fields by name (null: none).
// References are written as {instance id, 0}. Errors carry the line of the
// offending value; error.file is left to the caller.
bool ApplySourceFields(const TypeTree& tree, const std::vector<uint8_t>& defaults, const JsonValue* fields, ReferenceResolver& resolver,
                       std::vector<uint8_t>& out, ContentError& error);

// Copies data along the tree, replacing each reference {instance id, 0} by
// the mapper's {fileID, pathID}. False when the data does not follow the
// tree or the mapper refuses an id.
bool RewriteReferences(const TypeTree& tree, const std::vector<uint8_t>& data, ReferenceMapper& mapper, std::vector<uint8_t>& out,
                       std::string& error);
