// System modules that the program's libraries load and unload on their own.
#pragma once

// The game-controller modules (XInput) that the window system has loaded stay loaded until the program ends,
// whatever the window system frees when it stops. Wine's XInput runs a thread of its own in its module, which
// goes on running in the unloaded code otherwise and takes the program down. Nothing to do on Linux.
void garder_modules_manettes();
