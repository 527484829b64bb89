// The input field tests' input source.
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/managed/ui/controls/InputFieldTestSupport.h"

using namespace UITests;

// SetComposition adds this class by image, namespace and name, so all three must match the ones in
// its AddScript call.
KX_CLASS(kUITestsImage, "UITests", "CompositionInput", CompositionInput, QuarnEngine::UI::BaseInput)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_Composition)
    kx.Method<&Self::get_compositionString>("get_compositionString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
