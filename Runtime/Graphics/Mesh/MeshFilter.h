#pragma once
// The component that names the mesh of its game object (class 33): it keeps
// the game object's mesh renderer on the same mesh, tells the components when
// the mesh changes and makes the private instance the `mesh` property hands out.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

class Mesh;

class MeshFilter : public Component
{
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode);
    ~MeshFilter() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void AwakeFromLoad(int32_t mode) override;
    // The renderer loses the mesh before the filter goes.
    void WillDestroyComponent() override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh (no copy), hands it to the game object's mesh renderer
    // and sends "OnMeshFilterChanged" to every component of the game object.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // The filter's own instance of its mesh, made on first request.
    Mesh* GetInstantiatedMesh();
    // Pushes the mesh to the renderer when it differs and notifies.
    void AssignMeshToRenderer();

    DECLARE_OBJECT_TRANSFER();

private:
    PPtr<Mesh> m_Mesh;
};

// The owner's instance of the mesh: the mesh itself when the owner already
// owns it, a copy named "<name> Instance" of a mesh with vertices, else an
// empty mesh named after the owner (a shared mesh without vertices is taken
// over and reset).
Mesh* InstantiateMeshForOwner(Mesh* mesh, Object& owner);
