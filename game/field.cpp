#include "game/field.h"
