// The tool's start-up.
#pragma once

// Sets up the devices, shows the window with the pads found and the stored
// bindings, and runs the capture loop until it first stops.
void Main();

// Sizes the pad states for the pads found and fills the name tables.
void InitTables();
