#pragma once

// A bare X server (Xvfb without a window manager) has not yet interned the atoms that window
// managers normally create, such as WM_PROTOCOLS; JUCE 7 looks those up without creating them and
// then sets a window property on atom 0, which the server answers with a fatal BadAtom error.
// Interning them first, from a connection of our own, makes a bare server behave like a desktop.
// Does nothing when no display can be opened.
void internWindowManagerAtoms();
