// The driver's run-wide state, apart from the driver code so that the units
// that read it (the run report) do not pull the whole driver in.
#include <cstdio>

#include "core/config.h"
#include "driver/run.h"

Feature* features[4] = {nullptr, nullptr, nullptr, nullptr};
int chunk_first = 0;
int chunk_end = 0;
MA* results_first = nullptr;
MA* results_last = nullptr;
int real_time_spent = 0;
pthread_mutex_t progress_lock[NB_PROGRESS_STEPS];
int progress_count[NB_PROGRESS_STEPS] = {};

namespace {

const char* const progress_text[NB_PROGRESS_STEPS] = {
    "\n\n grouping   ....  ", "finished\n", " filtering   ...  ",
    "finished\n",           " sorting   .....  ", "finished\n"};

}  // namespace

void progress_step(int k) {
  if (selected_chunk == 0) return;
  pthread_mutex_lock(&progress_lock[k]);
  progress_count[k]++;
  // With both strands only the second worker to get here writes the text.
  if (progress_count[k] >= Parameters.strand_mode) {
    std::fputs(progress_text[k], stderr);
    std::fflush(nullptr);
  }
  pthread_mutex_unlock(&progress_lock[k]);
}
