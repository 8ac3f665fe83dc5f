/*
 * Allocates a strand context's zero-filled kernel rows and score-class counters, and splits the
 * calling thread's CPU time into intervals charged to one field at a time.
 */
#include "core/feature.h"

#include <cstdlib>
#include <ctime>

#include "core/fatal.h"

void allocate_kernel_rows(int n, Feature* feature) {
  // Zero-filled once; the gapped kernel relies on never-written cells being 0.
  feature->buffer01 = static_cast<int*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(int)));
  if (feature->buffer01 == nullptr)
    allocation_error("feature->buffer01", "initialise_aligment()");
}

void CreateCountMA(Feature* f) {
  f->counters.MAcount = static_cast<int*>(std::calloc(32, sizeof(int)));
  if (f->counters.MAcount == nullptr) allocation_error("f->counters.MAcount", "CreateCountMA()");
}

int64_t cpu_clock_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// With the mark at 500 and the clock at 800, *field gains 300 and the mark becomes 800, so
// successive charges neither overlap nor leave gaps. The clock is per thread: the mark must come
// from the calling thread.
void charge_cpu(CpuClocks* clocks, int64_t* field) {
  int64_t now = cpu_clock_us();
  *field += now - clocks->mark;
  clocks->mark = now;
}
