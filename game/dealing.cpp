#include "game/dealing.h"
