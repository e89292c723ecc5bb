// The current local date and time as text.
#pragma once

#include <string>

// strftime form of the current local time (for example "%Y-%m-%d"); empty when the clock cannot be read.
std::string heure_locale(const char* format);
