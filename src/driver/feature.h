// The work context of one strand worker.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "assembly/ma.h"
#include "driver/parameters.h"
#include "seed/key_table.h"
#include "seed/tuple.h"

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
  int64_t nb_keys_removed;
  int64_t nb_single_hit;
  int64_t nb_single_hit_tests;
  int64_t nb_single_hit_ext;
  int64_t nb_align_tested;
  int64_t nb_chains_built;
  int64_t nb_align_detected;
  int64_t nb_grouping_tests;
  int64_t nb_align_postpros;
  int64_t nb_align_linked;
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
  // Key table buffers of every seed, reused from one record to the next.
  KeyTableSpace key_tables[MAX_SEEDS];
};

constexpr int BUFFER01_SIZE = 4194304;

void InitFeature(Feature** destination);
void initialise_aligment(int n, Feature* feature);
void CreateCountMA(Feature* feature);

// Process CPU time in microseconds.
int64_t cpu_clock_us();
// Adds the CPU time since clock_mark to *field and moves clock_mark on.
void charge_cpu(Feature* feature, int64_t* field);
