// The test modes, one source file each (essai_<mode>.cpp); the table of essai.cpp names those built.
#pragma once

#include <string>
#include <vector>

bool essai_linux(const std::vector<std::string>& arguments);
bool essai_audit(const std::vector<std::string>& arguments);
bool essai_winget(const std::vector<std::string>& arguments);
bool essai_capture(const std::vector<std::string>& arguments);
bool essai_envoyer(const std::vector<std::string>& arguments);
bool essai_recevoir(const std::vector<std::string>& arguments);
bool essai_restaurer(const std::vector<std::string>& arguments);
