// What the tool needs from the X server beyond the toolkit: key repeats that
// are not disguised as releases, the real state of a key, and word when
// another client destroys the window. Without an X server (another Qt
// platform) these do nothing.
#pragma once

#include <cstdint>

class QWidget;

// Asks the X server to send a held key's repeats as presses only, with no
// release before each. False when there is no X server or it cannot do so.
bool AskForRepeatsWithoutReleases();

// Whether the X server sees the key (an X key code) held down right now.
bool XKeyHeld(uint32_t xKeycode);

// Calls onDestroyed, from the event loop, once the X server has destroyed
// window's native window at another client's request.
void WatchWindowDestroyed(QWidget* window, void (*onDestroyed)());
