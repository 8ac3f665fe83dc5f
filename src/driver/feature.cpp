#include "driver/feature.h"

#include <cstdlib>
#include <ctime>

#include "driver/fatal.h"
#include "driver/parameters.h"

void InitFeature(Feature** destination) {
  Feature* feature = static_cast<Feature*>(std::calloc(1, sizeof(Feature)));
  if (feature == nullptr) allocation_error("feature", "InitFeature()");
  // calloc leaves the offsets, thresholds, list heads, CPU times and counters at 0.
  initialise_aligment(BUFFER01_SIZE, feature);
  CreateCountMA(feature);
  feature->trinuc_pairs = int_directtable(64, 64);
  *destination = feature;
}

void initialise_aligment(int n, Feature* feature) {
  // Zero-filled once; the gapped kernel relies on never-written cells being 0.
  feature->buffer01 = static_cast<int*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(int)));
  if (feature->buffer01 == nullptr)
    allocation_error("feature->buffer01", "initialise_aligment()");
}

void CreateCountMA(Feature* f) {
  f->MAcount = static_cast<int*>(std::calloc(32, sizeof(int)));
  if (f->MAcount == nullptr) allocation_error("f->MAcount", "CreateCountMA()");
}

int64_t cpu_clock_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void charge_cpu(Feature* feature, int64_t* field) {
  int64_t now = cpu_clock_us();
  *field += now - feature->clock_mark;
  feature->clock_mark = now;
}
