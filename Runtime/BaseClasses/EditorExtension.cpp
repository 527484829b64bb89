/*
 * Registers the abstract base class's runtime type, without a factory to create one.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gEditorExtensionType;
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(EditorExtension, Object, 18, .isAbstract = true)
