#include "Modules/Beta/BetaInner.h"
