#pragma once
// Precompiled once per area library: the engine headers that most of its
// units include, directly or through the headers they include (the log and
// assert macros, the memory manager, the containers, the graphics device, the
// object model and the scene's core components). They are parsed once per
// library instead of once per unit. A unit still includes what it uses: a
// build with CMAKE_DISABLE_PRECOMPILE_HEADERS=ON shows an include it lacks.
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/RenderTexture.h"
