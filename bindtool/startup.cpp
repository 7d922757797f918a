/*
 * Starts the tool in a fixed order: pads are found before they are listed and counted, and names
 * filled before captions are shown.
 */
#include "startup.h"

#include "capture.h"
#include "devices.h"
#include "form.h"
#include "key_file.h"
#include "names.h"
#include "tool_state.h"

void Main() {
  InitDX();
  ShowForm1();
  ShowFoundPads();
  InitTables();
  LoadKeys();
  ShowKeys();
  PollLoop();
}

void InitTables() {
  const int n = PadCount();
  // One more than the pads, so that pad n has index n.
  Pad_now.assign(n + 1, 0);
  Pad_prev.assign(n + 1, 0);
  InitPadNames();
  InitKeyNames();
}
