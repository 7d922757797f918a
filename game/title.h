// The program's start-up and the title screen.
#pragma once

int VeltraneMain();         // start-up, title loop, end; the exit code
int RunTitleScreen();       // -1 once the window closed; Escape ends the program
void BuildTitleBackdrop();  // a new random landscape into snapshotImage
void DrawTitleFrame();      // one title pass's picture into the back buffer (not presented)
