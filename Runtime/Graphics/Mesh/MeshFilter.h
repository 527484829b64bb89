#pragma once
// The component that names the mesh of its game object (class 33).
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

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh (no copy), hands it to the game object's mesh renderer
    // and sends "OnMeshFilterChanged" to every component of the game object.
    void SetSharedMesh(PPtr<Mesh> mesh);

    DECLARE_OBJECT_TRANSFER();

private:
    PPtr<Mesh> m_Mesh;
};
