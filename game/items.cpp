#include "game/items.h"
