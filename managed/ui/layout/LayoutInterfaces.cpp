/*
 * Describes the layout system's interfaces to the Kavex class builder as public abstract interface
 * classes whose methods are declared by signature only. Elements answer questions about size,
 * controllers act on rect transforms, and an ignorer is a separate interface tied to neither. The
 * rebuilder runs the calculate methods of an axis before the set methods of that axis.
 */
#include "managed/ui/layout/LayoutInterfaces.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "ILayoutElement", ILayoutElement, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // The calculate calls return nothing; their results are read afterwards through the getters
    // below.
    kx.Abstract<void()>("CalculateLayoutInputHorizontal");
    kx.Abstract<void()>("CalculateLayoutInputVertical");
    kx.Abstract<float()>("get_minWidth");
    kx.Abstract<float()>("get_preferredWidth");
    kx.Abstract<float()>("get_flexibleWidth");
    kx.Abstract<float()>("get_minHeight");
    kx.Abstract<float()>("get_preferredHeight");
    kx.Abstract<float()>("get_flexibleHeight");
    kx.Abstract<int32_t()>("get_layoutPriority");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ILayoutController", ILayoutController, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<void()>("SetLayoutHorizontal");
    kx.Abstract<void()>("SetLayoutVertical");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ILayoutGroup", ILayoutGroup, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // Adds no method of its own: the type alone makes the rebuilder run it after the object's self
    // controllers.
    kx.Implements<ILayoutController>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ILayoutSelfController", ILayoutSelfController, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Implements<ILayoutController>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ILayoutIgnorer", ILayoutIgnorer, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<bool()>("get_ignoreLayout");
KX_END()
