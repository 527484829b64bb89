#include "Runtime/Core/Low.h"
