// The work context of one strand worker: the strand it searches and the
// parts each stage owns (key tables, kernel rows, open chains, alignment list, regrouping
// queue and tree, trinucleotide tables, counters and CPU clocks). Each worker
// holds its own context, so no part is shared between strands.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "core/config.h"
#include "core/diag_tables.h"
#include "core/ma.h"
#include "core/tuple.h"
#include "core/tuple_pool.h"

struct AvlTree;
struct HeldOutput;
struct KernelScores;
struct QueueCell;
struct WorkPool;

// What the run report counts for one strand.
struct StrandCounters {
  int* MAcount;  // 32 score classes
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
};

// CPU times in microseconds, charged from `mark` on.
struct CpuClocks {
  int64_t mark;
  int64_t preproc;
  int64_t chain;
  int64_t align;
  int64_t postproc;
};

// The scan's open chains and, while a scan runs, its diagonal tables (slot
// d mod diag_slots), so that a chain handed over clears the slots pointing into it.
struct ChainState {
  TupleList* tuple_first;
  TupleList* tuple_last;
  int scan_pos;
  unsigned diag_slots;
  int* last_tuple_pos_with_diag;
  TupleSlots* last_tuple_ptr_with_diag;  // by diagonal: ids of tuples in tuple_pool
};

// Regrouping's window, reach, queue and tree of the current pass.
struct RegroupState {
  int window;
  int reach;
  QueueCell* queue_head;
  QueueCell* queue_tail;
  AvlTree* tree;
};

// One seed's key index buffers, kept by a worker from one record to the next
// and grown as needed, so that a run over many short records neither
// allocates nor clears tables of 2^bitweight entries per record.
struct KeyTableSpace {
  int* first;
  size_t first_size;
  uint64_t* slot_key;
  size_t slot_key_size;
  int* window_slot;
  size_t window_slot_size;
  int* listcompress;
  size_t listcompress_size;
};

// Trinucleotide counts of the alignment being filtered.
struct TrinucTables {
  int first[64];
  int second[64];
  int same[64];
  int** pairs;  // 64 x 64
};

struct Feature {
  unsigned char* seq;
  int seqlen;
  int reverse;
  int diag_shift;
  int chunk2;
  int chunk1;
  int dots_done;
  int min_score;
  MA* ma_first;
  MA* ma_last;
  pthread_t thread;
  int* buffer01;  // BUFFER01_SIZE + 1 ints, zero-filled once: the gapped kernel's rows
  // The substitution scores in the kernel's flat form, filled when a scan starts.
  KernelScores* kernel_scores;
  DiagTables diag_tables;  // kept from one scan to the next
  TuplePool* tuple_pool;   // the tuples and chain cells of this context (a batch of records shares one)
  ChainState chains;
  RegroupState regroup;
  TrinucTables trinuc;
  StrandCounters counters;
  CpuClocks cpu;
  KeyTableSpace key_tables[MAX_SEEDS];
  WorkPool* pool;    // assembly and index workers of the run, or none
  bool read_ahead;   // the scan may run its index look-ups in a thread of their own
  HeldOutput* held;  // where assembly's messages are kept, or none: written at once
};

constexpr int BUFFER01_SIZE = 4194304;

// The kernel's row buffer: n + 1 zero-filled ints.
void allocate_kernel_rows(int n, Feature* feature);
// The 32 score-class counters, zero-filled.
void CreateCountMA(Feature* feature);

// CPU time of the calling thread in microseconds (work done for the strand
// in other threads is added by whoever commits it).
int64_t cpu_clock_us();
// Adds the CPU time since clocks->mark to *field and moves the mark on.
void charge_cpu(CpuClocks* clocks, int64_t* field);
