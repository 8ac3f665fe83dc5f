// The run report on standard error: input files and parameters, then the
// statistical constants, the work counters and the CPU times per strand.
#pragma once

#include <cstdio>

struct Feature;

// Both read the run's globals (file descriptions, base frequencies, the
// driver's four work contexts and real_time_spent) and write to stderr.
void printParameters();
void printStatistics();

// The same reports with their inputs given, written to `out`.
// base_frequencies: the 2 x 4 table, row 0 first file, row 1 second file.
void printParametersTo(FILE* out, double** base_frequencies);
// contexts: [0]/[1] forward/reverse of the used pair, [2]/[3] the idle pair.
void printStatisticsTo(FILE* out, Feature* const contexts[4], int real_time_spent);
