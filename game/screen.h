// The game screen, drawn whole from the state and presented.
#pragma once

int DrawGameScreen();  // the result of the present
