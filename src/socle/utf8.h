// UTF-8 text, the program's text everywhere, and paths made from it.
#pragma once

#include <filesystem>
#include <string_view>

// A path from UTF-8 text (the program's texts are UTF-8 on every system).
std::filesystem::path chemin_utf8(std::string_view texte);
