#include "Modules/Beta/Public/BetaFace.h"
