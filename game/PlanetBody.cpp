/*
 * Builds a planet from six cube-face chunks and two shells, and updates them each frame for the
 * camera's position. Rebuild runs at start: it clears what an earlier build made, and Build then
 * creates the height texture, mesh configuration, edge table, materials, linked faces and shells,
 * in an order where later parts use earlier ones. Each frame UpdateLod brings the camera into
 * planet coordinates, takes the faces through their steps in StepLod, refreshes the sun direction
 * and sets the shells' visibility.
 */
#include "game/PlanetBody.h"
#include <algorithm>
#include <string>
#include "game/ChunkEdgeIndexTable.h"
#include "game/ExplosionCalls.h"
#include "game/GameController.h"
#include "game/PlanetChunk.h"
#include "game/PlanetMeshConfig.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetHeightTexture.h"
#include "game/PlanetNoise.h"
#include "game/PlanetShell.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"
#include "managed/SharedInternals/ScriptStrings.h"

namespace Game
{
using QuarnEngine::Vector3;

namespace
{
// The six cube faces: outward normal A and in-plane axis D.
struct FaceAxes
{
    Vector3 a, d;
};
// A row's position in this table is the face's number. kFaceLinks, faceTextures and the faces list
// use the same order, so moving a row would break the links and swap textures.
constexpr FaceAxes kFaceAxes[PlanetBody::kFaceCount] = {
    {{0, 1, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
};

// The links along the twelve cube edges, each edge from both sides: face,
// edge, other face, other edge.
struct FaceLink
{
    int32_t face, edge, other, otherEdge;
};
// Every link also stands reversed, as {0, 2, 4, 0} and {4, 0, 0, 2} do, which gives 24 rows: four
// edges for each of six faces. A change to one row needs the matching change in its partner.
constexpr FaceLink kFaceLinks[] = {
    {0, 0, 5, 0}, {0, 2, 4, 0}, {0, 3, 2, 0}, {0, 1, 3, 0}, {1, 0, 4, 2}, {1, 2, 5, 2}, {1, 3, 2, 2}, {1, 1, 3, 2},
    {2, 0, 0, 3}, {2, 2, 1, 3}, {2, 3, 5, 1}, {2, 1, 4, 3}, {3, 0, 0, 1}, {3, 2, 1, 1}, {3, 3, 4, 1}, {3, 1, 5, 3},
    {4, 0, 0, 2}, {4, 2, 1, 0}, {4, 3, 2, 1}, {4, 1, 3, 3}, {5, 0, 0, 0}, {5, 2, 1, 2}, {5, 3, 3, 1}, {5, 1, 2, 3},
};

std::string NameOf(QuarnEngine::Object* object)
{
    static const KavexInternalCallSite<KavexString*(QuarnEngine::Object*)> name(
        &gKavexClassSlot<QuarnEngine::Object>, "GetName", 1);
    // A null or destroyed object gives an empty name, so the log message can still be built.
    if (!IsAlive(object))
        return std::string();
    return std::string(QuarnEngine::ManagedStringToUTF8(name(object)).c_str());
}

void LogAboutPlanet(QuarnEngine::Object* planetObject, const char* text)
{
    const std::string message = "Planet '" + NameOf(planetObject) + "' " + text;
    QuarnEngine::DebugLog(KavexStringNew(message.c_str()));
}
} // namespace

PlanetBand* PlanetBand::New()
{
    return static_cast<PlanetBand*>(KavexObjectNew(gKavexClassSlot<PlanetBand>));
}

PlanetBand* PlanetBand::Copy()
{
    PlanetBand* copy = New();
    copy->low = low;
    copy->high = high;
    copy->centre = centre;
    copy->width = width;
    return copy;
}

void PlanetBody::ctor()
{
    spherical = KavexBoolean::From(true);
    meshPreset = 2;
    textureKind = 2;
    baseRadius = 64.0f;
    surfaceParam0 = 2.0f;
    seaLevel = 0.1f;
    heightScale = 1.0f;
    normalScale = 16.0f;
    maxLevel = 10;
    splitFactor = 5.0f;
    mergeFactor = 8.0f;
    shadowMinLevel = 10;
    smoothMaps = KavexBoolean::From(true);
    auto* layers = static_cast<KavexArrayOf<PlanetNoiseLayer*>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<PlanetNoiseLayer*>(), 1));
    KavexGCWriteBarrier(&noiseLayers, layers);
    KavexGCWriteBarrier(&(*noiseLayers)[0], PlanetNoiseLayer::NewDefault());
    surfaceScale1 = 1.0f;
    timeScale = 0.1f;
    surfaceScale2 = 16.0f;
    surfaceScale3 = 32.0f;
    layerScale1 = layerScale2 = layerScale3 = layerScale4 = 32.0f;
    KavexGCWriteBarrier(&layerBand1, PlanetBand::New());
    KavexGCWriteBarrier(&layerBand2, PlanetBand::New());
    KavexGCWriteBarrier(&layerBand3, PlanetBand::New());
    KavexGCWriteBarrier(&layerBand4, PlanetBand::New());
    KavexGCWriteBarrier(&faceTextures, static_cast<TextureArray*>(KavexArrayNew(
                                           System::Collections::Generic::ElementClassOf<QuarnEngine::Texture*>(),
                                           kFaceCount)));
    heightFactor = 1.0f;
    // The colour channels are already multiplied by the alpha: 0.8 and 1.1 at alpha 0.4 become
    // 0.32 and 0.44.
    tintColour1 = QuarnEngine::Color(0.8f * 0.4f, 0.8f * 0.4f, 1.1f * 0.4f, 0.4f);
    tintColour2 = QuarnEngine::Color(0.3f * 0.3f, 0.3f * 0.3f, 1.3f * 0.3f, 0.3f);
    tintParam1 = 2.0f;
    shellParam = 0.8f;
    tintParam2 = 1.0f;
    tintParam3 = 32.0f;
    tintParam4 = 5.0f;
    surfaceParam3 = 0.5f;
    surfaceParam4 = 5.0f;
    surfaceParam5 = 50.0f;
    KavexGCWriteBarrier(&faces, NewTouchObjectList(kFaceCount));
    closestDistance = kNoDistance;
}

void PlanetBody::set_ClosestChunk(PlanetChunk* value)
{
    KavexGCWriteBarrier(&closestChunk, value);
}

PlanetChunk* PlanetBody::Face(int32_t index)
{
    return static_cast<PlanetChunk*>(faces->get_Item(index));
}

// ---- Building ----
void PlanetBody::Rebuild()
{
    // Build clears as well, so that a direct call to it does not add six more faces to the old
    // ones.
    ClearChildren();
    Build();
}

void PlanetBody::ClearChildren()
{
    if (faces)
    {
        // Each face is disposed before the list drops it, since after Clear the list no longer
        // leads to it.
        for (int32_t i = 0; i < faces->m_Size; ++i)
            Face(i)->Dispose();
        faces->Clear();
    }
    if (m_CachedPtr)
    {
        QuarnEngine::TransformApi* transform = QuarnEngine::Api(TransformOfComponent(this));
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            Game::DestroyObject(GameObjectOf(transform->GetChild(i)));
    }
    if (shells)
        for (uintptr_t i = 0; i < shells->Length(); ++i)
            if ((*shells)[i])
                (*shells)[i]->Destroy();
    // Collects all generations, which costs time; Rebuild reaches this twice, once directly and
    // once through Build.
    KavexGCCollect(KavexGCMaxGeneration());
}

void PlanetBody::Build()
{
    PlanetGpu* gpu = PlanetGpu::get_Instance();
    KavexGCWriteBarrier(&heightTexture, PlanetHeightTexture::New());
    auto* copies = static_cast<BandArray*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<PlanetBand*>(), kBandCount));
    KavexGCWriteBarrier(&bands, copies);
    PlanetBand* sources[kBandCount] = {layerBand1, layerBand2, layerBand3, layerBand4};
    // The build works on copies, so later edits to the layer bands do not reach these until the
    // next Build. A missing band is replaced by a new one, so Fill gets no null entry.
    for (int32_t i = 0; i < kBandCount; ++i)
        KavexGCWriteBarrier(&(*bands)[static_cast<uintptr_t>(i)], sources[i] ? sources[i]->Copy() : PlanetBand::New());
    heightTexture->Fill(bands);
    KavexGCWriteBarrier(&meshConfig, ChunkMeshConfig::New(meshPreset, textureKind, static_cast<bool>(smoothMaps)));
    KavexGCWriteBarrier(&edgeIndexTable, ChunkEdgeIndexTable::New(meshConfig));
    // Has to come before BuildShells, which reads two of the materials from gpu.
    gpu->CreateMaterials();
    ClearChildren();
    BuildFaces();
    // With the defaults this is 64 + 1 * 1 = 65. It is set before BuildShells, which hands it to
    // the shells in their look.
    radius = baseRadius + heightScale * heightFactor;
    BuildShells(gpu);
    if (!IsAlive(viewCamera))
    {
        LogAboutPlanet(GameObjectOf(this), "has no view camera; the main camera drives its detail");
        // There may be no main camera either; CameraPosition tests for that and returns the idle
        // position.
        KavexGCWriteBarrier(&viewCamera, QuarnEngine::Camera::get_main());
    }
    // Without a light the sun direction keeps its last value (zero at first).
    if (!IsAlive(sun))
        LogAboutPlanet(GameObjectOf(this), "has no sun light; its sun direction stays as it was");
}

void PlanetBody::BuildShells(PlanetGpu* gpu)
{
    const PlanetShellLook look{baseRadius, radius, tintColour1, tintColour2, tintParam1,
                               tintParam2, tintParam3, tintParam4, shellParam};
    auto* made = static_cast<KavexArrayOf<PlanetShell*>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<PlanetShell*>(), kShellCount));
    KavexGCWriteBarrier(&shells, made);
    QuarnEngine::Transform* transform = TransformOfComponent(this);
    // UpdateLod addresses the shells by slot and gives each its own distance rule, so the order
    // here must stay.
    KavexGCWriteBarrier(&(*shells)[0], PlanetShell::New(1, this, transform, gpu->surfaceShellMaterial, look));
    KavexGCWriteBarrier(&(*shells)[1], PlanetShell::New(0, this, transform, gpu->wideShellMaterial, look));
}

void PlanetBody::BuildFaces()
{
    for (int32_t i = 0; i < kFaceCount; ++i)
    {
        // A missing array, or one shorter than six, gives the remaining faces a null texture
        // instead of reading past the end.
        QuarnEngine::Texture* texture =
            faceTextures && static_cast<int32_t>(faceTextures->Length()) > i ? (*faceTextures)[static_cast<uintptr_t>(i)]
                                                                             : nullptr;
        faces->Add(PlanetChunk::NewFace(this, texture, kFaceAxes[i].a, kFaceAxes[i].d));
    }
    // Linking needs all six faces in place, because the first row already joins face 0 to face 5.
    for (const FaceLink& link : kFaceLinks)
        Face(link.face)->LinkNeighbour(link.edge, Face(link.other), link.otherEdge);
}

// ---- Per frame ----
Vector3 PlanetBody::CameraPosition()
{
    if (IsPlaying() && IsAlive(viewCamera))
    {
        // The result is in the planet's own space, with its origin at the centre, so the vector's
        // length is the distance from the centre and a moved or turned planet needs no further
        // handling. Outside play, or without a camera, the fixed idle point is used.
        const Vector3 world = QuarnEngine::Api(TransformOfComponent(viewCamera))->get_position();
        return QuarnEngine::Api(TransformOfComponent(this))->InverseTransformPoint(world);
    }
    return Vector3(kIdleCameraCoordinate, kIdleCameraCoordinate, kIdleCameraCoordinate);
}

void PlanetBody::UpdateLod()
{
    const Vector3 p = CameraPosition();
    StepLod(p);
    const float distance = p.get_magnitude();
    // The level falls by one per planet diameter of distance: at radius 65, a distance of 100
    // gives 2, 200 gives 1, and 260 or more gives 0. The minimum keeps it from going negative.
    const int32_t level = 2 - std::min(2, static_cast<int32_t>(distance / (2.0f * radius)));
    UpdateSun();
    if (!shells)
        return;
    // The first shell shows beyond one radius and the second up to two, so there is a band where
    // both show: above 65 and up to 130 at radius 65.
    const bool enabled = static_cast<bool>(shellsEnabled);
    (*shells)[0]->ApplyVisibility(enabled && distance > radius, level, sunDirection, p);
    (*shells)[1]->ApplyVisibility(enabled && distance <= 2.0f * radius, level, sunDirection, p);
}

void PlanetBody::StepLod(Vector3 p)
{
    // Reset before the passes, so that nothing from the last frame remains; kNoDistance and a null
    // chunk stand for none found yet.
    deepestLevel = 0;
    splitThisFrame = false;
    mergedThisFrame = false;
    closestDistance = kNoDistance;
    set_ClosestChunk(nullptr);
    const int32_t count = faces ? faces->m_Size : 0;
    // Three separate passes: all faces finish their level update before the first one generates,
    // and all generate before the first does its mesh step. The faces are linked as neighbours, so
    // merging the loops would let one face run ahead of those beside it.
    for (int32_t i = 0; i < count; ++i)
        Face(i)->UpdateLod(p);
    for (int32_t i = 0; i < count; ++i)
        Face(i)->GenerateStep(p);
    for (int32_t i = 0; i < count; ++i)
        Face(i)->MeshStep();
}

void PlanetBody::UpdateSun()
{
    if (!IsAlive(sun))
        return;
    const Vector3 world = QuarnEngine::Api(TransformOfComponent(sun))->get_position();
    // The light's position counts here, not the way it points. A local position of (0, 0, 500)
    // gives the direction (0, 0, 1), from the planet's centre towards the sun.
    sunLocalPosition = QuarnEngine::Api(TransformOfComponent(this))->InverseTransformPoint(world);
    sunDirection = Vector3::Normalize(sunLocalPosition);
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "PlanetBand", PlanetBand, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    KX_FIELD(low)
    KX_FIELD(high)
    KX_FIELD(centre)
    KX_FIELD(width)
KX_END()

KX_CLASS(kGameImage, "Game", "PlanetBody", PlanetBody, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(spherical)
    KX_FIELD(sun)
    KX_FIELD(viewCamera)
    KX_FIELD(meshPreset)
    KX_FIELD(textureKind)
    KX_FIELD(baseRadius)
    KX_FIELD(surfaceParam0)
    KX_FIELD(seaLevel)
    KX_FIELD(heightScale)
    KX_FIELD(normalScale)
    KX_FIELD(maxLevel)
    KX_FIELD(splitFactor)
    KX_FIELD(mergeFactor)
    KX_FIELD(colliders)
    KX_FIELD(colliderMinLevel)
    KX_FIELD(shadowMinLevel)
    KX_FIELD(smoothMaps)
    KX_FIELD(noiseLayers)
    KX_FIELD(surfaceTexture0)
    KX_FIELD(surfaceTexture1)
    KX_FIELD(surfaceScale1)
    KX_FIELD(timeScale)
    KX_FIELD(surfaceTexture2)
    KX_FIELD(surfaceScale2)
    KX_FIELD(surfaceTexture3)
    KX_FIELD(surfaceScale3)
    KX_FIELD(layerTexture1)
    KX_FIELD(layerScale1)
    KX_FIELD(layerBand1)
    KX_FIELD(layerTexture2)
    KX_FIELD(layerScale2)
    KX_FIELD(layerBand2)
    KX_FIELD(layerTexture3)
    KX_FIELD(layerScale3)
    KX_FIELD(layerBand3)
    KX_FIELD(layerTexture4)
    KX_FIELD(layerScale4)
    KX_FIELD(layerBand4)
    KX_FIELD(faceTextures)
    KX_FIELD(shellsEnabled)
    KX_FIELD(heightFactor)
    KX_FIELD(tintColour1)
    KX_FIELD(tintColour2)
    KX_FIELD(tintParam1)
    KX_FIELD(shellParam)
    KX_FIELD(tintParam2)
    KX_FIELD(tintParam3)
    KX_FIELD(tintParam4)
    KX_FIELD(surfaceParam1)
    KX_FIELD(surfaceParam2)
    KX_FIELD(surfaceParam3)
    KX_FIELD(surfaceParam4)
    KX_FIELD(surfaceParam5)
    kx.Field("radius", &Self::radius, kKavexFieldPrivate);
    // Like radius above, the fields from here on are working state that the code sets itself, and
    // they carry the private flag.
    kx.Field("sunLocalPosition", &Self::sunLocalPosition, kKavexFieldPrivate);
    kx.Field("sunDirection", &Self::sunDirection, kKavexFieldPrivate);
    kx.Field("faces", &Self::faces, kKavexFieldPrivate);
    kx.Field("closestDistance", &Self::closestDistance, kKavexFieldPrivate);
    kx.Field("closestChunk", &Self::closestChunk, kKavexFieldPrivate);
    kx.Field("deepestLevel", &Self::deepestLevel, kKavexFieldPrivate);
    kx.Field("splitThisFrame", &Self::splitThisFrame, kKavexFieldPrivate);
    kx.Field("mergedThisFrame", &Self::mergedThisFrame, kKavexFieldPrivate);
    kx.Field("edgeIndexTable", &Self::edgeIndexTable, kKavexFieldPrivate);
    kx.Field("meshConfig", &Self::meshConfig, kKavexFieldPrivate);
    kx.Field("bands", &Self::bands, kKavexFieldPrivate);
    kx.Field("shells", &Self::shells, kKavexFieldPrivate);
    kx.Field("heightTexture", &Self::heightTexture, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Rebuild>("Start");
    kx.Method<&Self::UpdateLod>("Update");
    KX_METHOD(ClearChildren)
    KX_METHOD(Build)
    KX_METHOD(get_Radius)
    KX_METHOD(get_ClosestDistance)
    KX_METHOD(get_ClosestChunk)
    KX_METHOD(get_DeepestLevel)
    KX_METHOD(get_SplitThisFrame)
    KX_METHOD(get_MergedThisFrame)
KX_END()
