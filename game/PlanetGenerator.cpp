#include "game/PlanetGenerator.h"
#include "game/ExplosionCalls.h"
#include "game/GameController.h"
#include "game/PlanetNoise.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace Game
{
const char* const kPlanetShaderNames[kPlanetShaderCount] = {
    "Planet/NoisePass", "Planet/RidgedNoisePass", "Planet/NormalPass",    "Planet/FacePass",  "Planet/Surface",
    "Planet/Encode",    "Planet/Spare",           "Planet/SurfaceShell", "Planet/WideShell",
};

namespace
{
PlanetGpu* gPlanetGpu;

QuarnEngine::Material* MaterialFromShader(const char* shaderName)
{
    auto* material = static_cast<QuarnEngine::Material*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Material>));
    material->ctorWithShader(QuarnEngine::Shader::Find(KavexStringNew(shaderName)));
    return material;
}

template <class T>
void DestroyField(T*& field)
{
    if (field)
        Game::DestroyObject(field);
    KavexGCWriteBarrier(&field, static_cast<T*>(nullptr));
}

void MakeIfMissing(QuarnEngine::Material*& field, PlanetShaderRole role)
{
    if (!field)
        KavexGCWriteBarrier(&field, MaterialFromShader(kPlanetShaderNames[role]));
}
} // namespace

PlanetGpu* PlanetGpu::get_Instance()
{
    if (!gPlanetGpu)
    {
        gPlanetGpu = static_cast<PlanetGpu*>(KavexObjectNew(gKavexClassSlot<PlanetGpu>));
        KavexGCHandleNew(gPlanetGpu, false); // kept for the whole process
        gPlanetGpu->ctor();
    }
    return gPlanetGpu;
}

void PlanetGpu::ctor()
{
    auto* names = static_cast<KavexArrayOf<KavexString*>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<KavexString*>(), kPassCount));
    KavexGCWriteBarrier(&passShaderNames, names);
    for (int32_t i = 0; i < kPassCount; ++i)
        KavexGCWriteBarrier(&(*passShaderNames)[static_cast<uintptr_t>(i)],
                            KavexStringNew(kPlanetShaderNames[kPlanetShaderPass0 + i]));
}

void PlanetGpu::CreateMaterials()
{
    DestroyMaterials();
    if (!passMaterials && passShaderNames)
    {
        const uintptr_t count = passShaderNames->Length();
        KavexGCWriteBarrier(&passMaterials, static_cast<MaterialArray*>(KavexArrayNew(
                                                System::Collections::Generic::ElementClassOf<QuarnEngine::Material*>(),
                                                count)));
        for (uintptr_t i = 0; i < count; ++i)
        {
            auto* material = static_cast<QuarnEngine::Material*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Material>));
            material->ctorWithShader(QuarnEngine::Shader::Find((*passShaderNames)[i]));
            KavexGCWriteBarrier(&(*passMaterials)[i], material);
        }
    }
    MakeIfMissing(normalMaterial, kPlanetShaderNormal);
    MakeIfMissing(faceMaterial, kPlanetShaderFace);
    MakeIfMissing(surfaceMaterial, kPlanetShaderSurface);
    MakeIfMissing(encodeMaterial, kPlanetShaderEncode);
    MakeIfMissing(spareMaterial, kPlanetShaderSpare);
    MakeIfMissing(surfaceShellMaterial, kPlanetShaderSurfaceShell);
    MakeIfMissing(wideShellMaterial, kPlanetShaderWideShell);
    if (!noise)
        KavexGCWriteBarrier(&noise, SimplexNoise::New());
}

void PlanetGpu::DestroyMaterials()
{
    DestroyField(surfaceMaterial);
    DestroyField(encodeMaterial);
    DestroyField(spareMaterial);
    DestroyField(surfaceShellMaterial);
    DestroyField(wideShellMaterial);
    if (passMaterials)
    {
        for (uintptr_t i = 0; i < passMaterials->Length(); ++i)
            DestroyField((*passMaterials)[i]);
        KavexGCWriteBarrier(&passMaterials, static_cast<MaterialArray*>(nullptr));
    }
    DestroyField(normalMaterial);
    DestroyField(faceMaterial);
    DestroyField(permutationTexture);
    DestroyField(gradientTexture);
    KavexGCWriteBarrier(&noise, static_cast<SimplexNoise*>(nullptr));
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "PlanetGpu", PlanetGpu, KavexObject)
    KX_FIELD(permutationTexture)
    KX_FIELD(gradientTexture)
    KX_FIELD(passShaderNames)
    KX_FIELD(passMaterials)
    KX_FIELD(faceMaterial)
    KX_FIELD(normalMaterial)
    KX_FIELD(surfaceMaterial)
    KX_FIELD(encodeMaterial)
    KX_FIELD(spareMaterial)
    KX_FIELD(surfaceShellMaterial)
    KX_FIELD(wideShellMaterial)
    KX_FIELD(noise)
    kx.Method<&Self::ctor>(".ctor");
    KX_STATIC(get_Instance)
    KX_METHOD(CreateMaterials)
    KX_METHOD(DestroyMaterials)
KX_END()
