// The ImageConversion module's entry: its start-up and shutdown only move its flag.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gImageConversionModuleFlag;
ModuleDescriptor gImageConversionDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_ImageConversion()
{
    gImageConversionDescriptor = {nullptr, 0};
    return &gImageConversionDescriptor;
}

void ImageConversionModuleStartup()
{
    gImageConversionModuleFlag.BeginStartup();
}

void ImageConversionModuleShutdown()
{
    gImageConversionModuleFlag.BeginShutdown();
}
