// The run report over the run's own state.
#include <cstdio>

#include "driver/run.h"
#include "output/report.h"
#include "stats/karlin.h"

void printParameters() { printParametersTo(stderr, gv_base_frequencies); }

void printStatistics() { printStatisticsTo(stderr, features, real_time_spent); }
