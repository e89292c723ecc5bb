// What the window system says of the user's light or dark preference.
#pragma once

#include "plateforme/apparence_systeme.h"
