#include "nettoyeur/systeme_nettoyeur.h"

// Until the platform's process list is available: nothing known to run, no administrator rights.
std::vector<std::string> programmes_actifs_systeme() { return {}; }
bool processus_administrateur() { return false; }
