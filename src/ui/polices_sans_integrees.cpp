// The Linux program reads the DejaVu faces of its package: nothing is built in.
#include "ui/polices.h"

PolicesIntegrees polices_integrees() { return {}; }
