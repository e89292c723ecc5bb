// "--essai-winget": checks winget and makes it available, printing each step with its time.
#pragma once

#include <cstdio>

#include "logiciels/winget.h"

// The test run with the pause between two winget tests and the console given.
void essai_winget_avec(const PauseActivation& pause, std::FILE* sortie);
