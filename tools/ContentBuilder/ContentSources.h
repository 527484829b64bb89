#pragma once
// The parsed sources of a content build: the manifest's settings and output
// files, and each file's objects with their classes and fields. Everything
// is checked here except the fields themselves (checked against the
// classes' running trees when the objects are built).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "tools/ContentBuilder/BootConfigWriter.h"
#include "tools/ContentBuilder/JsonSource.h"

struct ShaderSource;
struct TextureImageSource;
struct Type;

struct SourceObject
{
    int64_t pathID = 0;
    const Type* type = nullptr;
    const JsonValue* fields = nullptr; // null: the class's defaults
    int32_t line = 0;
    // A shader built from a shader source rather than from fields.
    std::shared_ptr<const ShaderSource> shader;
    // A texture's pixels from the image named beside its fields.
    std::shared_ptr<const TextureImageSource> image;
    // A mesh's geometry from the "mesh" member beside its fields.
    const JsonValue* mesh = nullptr;
    // A sprite's import settings from the "sprite" member beside its fields.
    const JsonValue* sprite = nullptr;
    // A font's embedded face from the "font" member beside its fields.
    const JsonValue* font = nullptr;
    // An audio clip's sound from the description the "sound" member names.
    const JsonValue* sound = nullptr;
    // An audio mixer's groups, effects, snapshots and exposed parameters from its "mixer" member.
    const JsonValue* mixer = nullptr;
    // An animation clip's curves, events and settings from its "clip" member.
    const JsonValue* clip = nullptr;
    // An animator controller's parameters, layers and states from its "controller" member.
    const JsonValue* controller = nullptr;
};

struct SourceFile
{
    std::string name;       // the archive node's path
    std::string sourceName; // for messages ("level0.json"), empty when none
    bool globalManagers = false;
    JsonValue document;
    std::vector<SourceObject> objects; // ascending path ids
};

struct ContentSources
{
    JsonValue manifest;
    BootConfigEntries bootConfig;
    std::vector<SourceFile> files; // manifest order, built-in files last when the manifest left them out
};

// Reads the manifest and every source it names from the folder.
bool ReadContentSources(const std::string& folder, ContentSources& out, ContentError& error);
