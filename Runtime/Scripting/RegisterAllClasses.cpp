#include "Runtime/Scripting/RegisterAllClasses.h"

void RegisterAllClasses()
{
}
