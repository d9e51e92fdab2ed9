#pragma once

namespace displayfocus
{
// True once the window (a peer's native handle) is shown on the display. Needs a display.
bool isShown (void* nativeWindow);

// Gives the display's input focus to a shown window of this program, as the window system does
// when the player clicks into it.
void moveTo (void* nativeWindow);

} // namespace displayfocus
