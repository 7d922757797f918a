#include "game/bindings.h"
