#pragma once
// "Game.dll": a procedurally generated planet around the component's own
// transform. Six cube faces, each the root of a quadtree of chunks; every
// frame the camera position in planet space decides splits and merges, new
// leaves generate their maps and meshes, and seams are repaired.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "game/TouchHub.h"

namespace QuarnEngine
{
struct Camera;
struct Light;
struct Texture;
} // namespace QuarnEngine

namespace Game
{
struct ChunkEdgeIndexTable;
struct ChunkMeshConfig;
struct PlanetChunk;
struct PlanetGpu;
struct PlanetHeightTexture;
struct PlanetNoiseLayer;
struct PlanetShell;

// The height band of one terrain layer.
struct PlanetBand : KavexObject
{
    float low;
    float high;
    float centre;
    float width;

    static PlanetBand* New();
    PlanetBand* Copy();
};

struct PlanetBody : QuarnEngine::KavexBehaviour
{
    static constexpr int32_t kFaceCount = 6;
    static constexpr int32_t kBandCount = 4;
    static constexpr int32_t kShellCount = 2;
    // The camera position while the application is not playing: far enough
    // that nothing splits and the tree merges back to the faces.
    static constexpr float kIdleCameraCoordinate = 65535.0f;
    static constexpr float kNoDistance = 9999999.0f;

    using TextureArray = KavexArrayOf<QuarnEngine::Texture*>;
    using BandArray = KavexArrayOf<PlanetBand*>;

    // Settings, in the scene's order.
    KavexBoolean spherical;
    QuarnEngine::Light* sun;
    QuarnEngine::Camera* viewCamera;
    int32_t meshPreset;
    int32_t textureKind;
    float baseRadius;
    float surfaceParam0;
    float seaLevel;
    float heightScale;
    float normalScale;
    int32_t maxLevel;
    float splitFactor;
    float mergeFactor;
    KavexBoolean colliders;
    int32_t colliderMinLevel;
    int32_t shadowMinLevel;
    KavexBoolean smoothMaps;
    KavexArrayOf<PlanetNoiseLayer*>* noiseLayers;
    QuarnEngine::Texture* surfaceTexture0;
    QuarnEngine::Texture* surfaceTexture1;
    float surfaceScale1;
    float timeScale;
    QuarnEngine::Texture* surfaceTexture2;
    float surfaceScale2;
    QuarnEngine::Texture* surfaceTexture3;
    float surfaceScale3;
    QuarnEngine::Texture* layerTexture1;
    float layerScale1;
    PlanetBand* layerBand1;
    QuarnEngine::Texture* layerTexture2;
    float layerScale2;
    PlanetBand* layerBand2;
    QuarnEngine::Texture* layerTexture3;
    float layerScale3;
    PlanetBand* layerBand3;
    QuarnEngine::Texture* layerTexture4;
    float layerScale4;
    PlanetBand* layerBand4;
    TextureArray* faceTextures;
    KavexBoolean shellsEnabled;
    float heightFactor;
    QuarnEngine::Color tintColour1;
    QuarnEngine::Color tintColour2;
    float tintParam1;
    float shellParam;
    float tintParam2;
    float tintParam3;
    float tintParam4;
    float surfaceParam1;
    float surfaceParam2;
    float surfaceParam3;
    float surfaceParam4;
    float surfaceParam5;

    // Runtime state.
    float radius;
    QuarnEngine::Vector3 sunLocalPosition;
    QuarnEngine::Vector3 sunDirection;
    TouchObjectList* faces; // PlanetChunk, in face order
    float closestDistance;
    PlanetChunk* closestChunk;
    uint16_t deepestLevel;
    bool splitThisFrame;
    bool mergedThisFrame;
    ChunkEdgeIndexTable* edgeIndexTable;
    ChunkMeshConfig* meshConfig;
    BandArray* bands;
    KavexArrayOf<PlanetShell*>* shells; // kind 1, then kind 0
    PlanetHeightTexture* heightTexture;

    void ctor();
    // The start message: the old tree removed, a new one built.
    void Rebuild();
    void ClearChildren();
    void Build();
    // The per-frame update message.
    void UpdateLod();
    // One level-of-detail frame for the camera at p in planet space: the
    // decisions, then map generation, then stitching and seams.
    void StepLod(QuarnEngine::Vector3 p);
    // Where the level of detail looks from: the view camera in planet space
    // while playing, else the far idle point.
    QuarnEngine::Vector3 CameraPosition();
    // The six faces with their axes, linked along the twelve cube edges.
    void BuildFaces();
    // The two shells: kind 1 at the radius, kind 0 wider.
    void BuildShells(PlanetGpu* gpu);
    void Unused0() {}
    void Unused1() {}

    PlanetChunk* Face(int32_t index);
    float get_Radius() { return radius; }
    QuarnEngine::Vector3 get_SunLocalPosition() { return sunLocalPosition; }
    QuarnEngine::Vector3 get_SunDirection() { return sunDirection; }
    float get_ClosestDistance() { return closestDistance; }
    void set_ClosestDistance(float value) { closestDistance = value; }
    PlanetChunk* get_ClosestChunk() { return closestChunk; }
    void set_ClosestChunk(PlanetChunk* value);
    uint16_t get_DeepestLevel() { return deepestLevel; }
    void set_DeepestLevel(uint16_t value) { deepestLevel = value; }
    bool get_SplitThisFrame() { return splitThisFrame; }
    void set_SplitThisFrame(bool value) { splitThisFrame = value; }
    bool get_MergedThisFrame() { return mergedThisFrame; }
    void set_MergedThisFrame(bool value) { mergedThisFrame = value; }
    ChunkEdgeIndexTable* get_EdgeIndexTable() { return edgeIndexTable; }
    ChunkMeshConfig* get_MeshConfig() { return meshConfig; }
    PlanetHeightTexture* get_HeightTexture() { return heightTexture; }

private:
    void UpdateSun();
};
} // namespace Game
