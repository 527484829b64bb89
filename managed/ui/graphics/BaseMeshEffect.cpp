// QuarnEngine.UI.BaseMeshEffect: the graphic an effect rewrites, the dirty
// marks of its switches, the whole-mesh form of the modification, and the
// pool of vertex lists the effects share.
#include <cstring>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIPools.h"
#include "managed/ui/graphics/MeshEffectTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
ObjectPool* gVertexListPool = nullptr;

ObjectPool* VertexListPool()
{
    if (!gVertexListPool)
    {
        PoolFactory makeList = [] { return KavexObjectNew(gKavexClassSlot<UIVertexList>); };
        // The vertices are plain values: emptying keeps the storage for the next rebuild.
        PoolAction emptyList = [](KavexObject* list) { static_cast<UIVertexList*>(list)->m_Size = 0; };
        KavexGCWriteBarrier(&gVertexListPool, ObjectPool::New(makeList, nullptr, emptyList));
    }
    return gVertexListPool;
}

// The declared method of that name whose one parameter is of the class.
KavexMethod* OverloadTaking(KavexClass* klass, const char* name, KavexClass* parameterClass)
{
    // The runtime keeps its place in this cursor; it must start as null.
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        // ModifyMesh has two overloads with one parameter, so name and count cannot tell them
        // apart and the parameter's class decides.
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == 1 &&
            KavexTypeGetClass(KavexMethodGetParam(method, 0)) == parameterClass)
            return method;
    }
    return nullptr;
}

// Disposes the helper however the modification ends.
struct DisposeOnExit
{
    VertexHelper* helper;
    ~DisposeOnExit() { helper->Dispose(); }
};
} // namespace

// The list comes empty but may keep the storage of an earlier use. Pair each borrow with a
// ReturnVertexList, and do not touch the list after that.
UIVertexList* BorrowVertexList()
{
    return static_cast<UIVertexList*>(VertexListPool()->Get());
}

void ReturnVertexList(UIVertexList* list)
{
    VertexListPool()->Release(list);
}

// Grows the storage to exactly the capacity and leaves m_Size alone: a list of 10 vertices
// reserved to 64 gets a new array of 64, still with size 10. The capacity must not be negative, as
// it is cast to an unsigned length. Pointers into the old array no longer reach the list's storage
// afterwards.
void ReserveVertices(UIVertexList* list, int32_t capacity)
{
    if (list->m_Items && list->m_Items->Length() >= uintptr_t(capacity))
        return;
    auto* items = static_cast<KavexArrayOf<UIVertex>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<UIVertex>(), uintptr_t(capacity)));
    if (!items)
        CorlibRaise("InvalidOperationException", "Out of memory growing a list");
    // The copy fits, because the old array was shorter than the capacity. Raw bytes will do, since
    // the vertices hold no references.
    if (list->m_Size > 0)
        memcpy(items->Data(), list->m_Items->Data(), sizeof(UIVertex) * size_t(list->m_Size));
    KavexGCWriteBarrier(&list->m_Items, items);
}

Graphic* BaseMeshEffect::get_graphic()
{
    // The lookup is repeated until it finds a graphic, and again once the cached one is no longer
    // present.
    if (!IsPresentObject(m_Graphic))
        KavexGCWriteBarrier(&m_Graphic, GetComponent<Graphic>(static_cast<Component*>(this)));
    return m_Graphic;
}

void BaseMeshEffect::SetGraphicVerticesDirty()
{
    Graphic* graphic = get_graphic();
    if (IsPresentObject(graphic))
        graphic->SetVerticesDirty();
}

// Enabling and disabling both mark the vertices, since the mesh must be rebuilt with the effect or
// without it.
void BaseMeshEffect::OnEnable()
{
    SetGraphicVerticesDirty();
}

void BaseMeshEffect::OnDisable()
{
    SetGraphicVerticesDirty();
}

void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    SetGraphicVerticesDirty();
}

// Loads the mesh into a helper, runs the effect's VertexHelper overload on it and writes the
// result back. If the effect raises, FillMesh is skipped and the helper is still disposed.
void BaseMeshEffect::ModifyMesh(Mesh* mesh)
{
    static KavexMethod* const declared = OverloadTaking(gKavexClassSlot<BaseMeshEffect>, "ModifyMesh", gKavexClassSlot<VertexHelper>);
    auto* helper = static_cast<VertexHelper*>(KavexObjectNew(gKavexClassSlot<VertexHelper>));
    helper->ctor(mesh);
    DisposeOnExit dispose{helper};
    void* arguments[] = {helper};
    // The declared method is abstract, so the call is resolved on this object's class and goes
    // through the runtime, which reaches overrides written in managed code.
    CoreInvokeOrRaise(KavexObjectGetVirtualMethod(this, declared), this, arguments);
    helper->FillMesh(mesh);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "BaseMeshEffect", BaseMeshEffect, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    using WholeMesh = void (BaseMeshEffect::*)(QuarnEngine::Mesh*);
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Implements<IMeshModifier>();
    kx.Field("m_Graphic", &Self::m_Graphic, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_graphic)
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
    // The cast picks the Mesh overload; the one below is registered as abstract and has no body
    // here.
    kx.Method<static_cast<WholeMesh>(&Self::ModifyMesh)>("ModifyMesh", kVirtual);
    kx.Abstract<void(VertexHelper*)>("ModifyMesh");
KX_END()
