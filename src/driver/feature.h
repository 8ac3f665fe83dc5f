// The work context of one strand worker.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "assembly/ma.h"
#include "seed/tuple.h"

struct AssemblyLine;
struct HeldOutput;
struct WorkPool;

struct Feature {
  unsigned char* seq;
  int seqlen;
  int reverse;
  int diag_shift;
  int* buffer01;  // 4194304 + 1 ints, zero-filled once, rows of the gapped kernel
  int dots_done;
  int* MAcount;  // 32 score classes
  int min_score;
  TupleList* tuple_first;
  TupleList* tuple_last;
  MA* ma_first;
  MA* ma_last;
  int scan_pos;
  int chunk2;
  int chunk1;
  pthread_t thread;
  int64_t clock_mark;  // CPU times in microseconds
  int64_t cpu_preproc;
  int64_t cpu_chain;
  int64_t cpu_align;
  int64_t cpu_postproc;
  int nb_keys_removed;
  int nb_single_hit;
  int nb_single_hit_tests;
  int nb_single_hit_ext;
  int nb_align_tested;
  int nb_chains_built;
  int nb_align_detected;
  int nb_grouping_tests;
  int nb_align_postpros;
  int nb_align_linked;
  int group_window;
  int group_reach;
  QueueCell* group_queue_head;
  QueueCell* group_queue_tail;
  AvlTree group_tree;
  int tri_first[64];
  int tri_second[64];
  int tri_same[64];
  int** trinuc_pairs;  // 64 x 64
  // Diagonal tables of the running scan (slot d & diag_mask), set while a
  // scan runs so that a chain handed over clears the slots pointing into it.
  int diag_mask;
  int* last_tuple_pos_with_diag;
  tuple** last_tuple_ptr_with_diag;
  // Parallel assembly: the pool of the run (none: chains are assembled in
  // the scan thread), the scan's line of chains handed to it, and where the
  // messages of assembly are held (none: written at once).
  WorkPool* pool;
  AssemblyLine* line;
  HeldOutput* held;
};

constexpr int BUFFER01_SIZE = 4194304;

void InitFeature(Feature** destination);
void initialise_aligment(int n, Feature* feature);
void CreateCountMA(Feature* feature);

// CPU time of the calling thread in microseconds (work done in other
// threads is added by whoever commits it).
int64_t cpu_clock_us();
// Adds the CPU time since clock_mark to *field and moves clock_mark on.
void charge_cpu(Feature* feature, int64_t* field);
