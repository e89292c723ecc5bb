/*
 * Linux side: there are no controller modules to keep loaded, so nothing is done.
 */
#ifndef _WIN32

#include "plateforme/modules_systeme.h"

void garder_modules_manettes() {}

#endif
