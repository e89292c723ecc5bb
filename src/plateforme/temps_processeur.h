// Processor time used by the calling thread, for the benchmarks.
#pragma once

// Seconds of processor time (user and system) of the calling thread since it started; 0 when unknown.
double temps_processeur_fil();
