// The run driver: start-up, configuration, the record loop and the strand
// workers, with the run-wide state they share.
#pragma once

#include <pthread.h>

#include "core/ma.h"
#include "driver/feature.h"

// [0] forward, [1] reverse complement; [2] and [3] are never given work (the
// run report prints them as the second block of counters).
extern Feature* features[4];

// Range of first-file records to process; chunk_first advances.
extern int chunk_first;
extern int chunk_end;

// The run's result list.
extern MA* results_first;
extern MA* results_last;

// Start time, then the elapsed wall-clock seconds of the record loop.
extern int real_time_spent;

constexpr int NB_PROGRESS_STEPS = 6;
extern pthread_mutex_t progress_lock[NB_PROGRESS_STEPS];
extern int progress_count[NB_PROGRESS_STEPS];

// The whole program: returns the exit status of a complete run (0).
int run_moxil(int argc, char** argv);

// Thread body of one strand worker; `arg` is its Feature. Ends its thread.
void* worker(void* arg);

// What a worker does after its scan: regrouping, filtering and sorting of
// f's alignments, with their progress steps; charges cpu_postproc.
void FinishStrand(Feature* f);

// Progress step k (0-5): counted under its own mutex; its text is written by
// the last of the strand workers to reach it, only when one record is selected.
void progress_step(int k);
