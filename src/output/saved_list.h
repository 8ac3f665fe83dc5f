// The saved result list of a run (--save) and its reader (--merge).
//
// A saved list is a text file, version 1 (doc/saved_list.md describes it
// line by line):
//
//   moxil-saved-list 1
//   inputs <identity of the input files>
//   options <canonical string of the options that change results>
//   strand <f|r> <10 counters> <4 CPU times in us> <32 score-class counts>
//   strand ...
//   realtime <seconds>
//   list <record> <alignments>            one per first-file record searched
//   ma <23 fields> <tuples> <pos diag size>...   one per alignment of the list
//   ...
//   end <alignments> <crc32 of every byte before this line, 8 hex digits>
//
// The lists are those the run merges into its result list, one per record
// (both strands merged, sorted as the record's merge sorts them), so that a
// merge replays the run's last steps exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ma.h"

constexpr int SAVED_LIST_VERSION = 1;
constexpr int SAVED_COUNTERS = 10;
constexpr int SAVED_TIMES = 4;
constexpr int SAVED_SCORE_CLASSES = 32;

// Counters of one strand context, in the run report's order: keys removed,
// single hit, single hit tests, single hit ext.s, chains built, align.
// tested, align. detected, grouping tests, align. linked, align. postpros;
// times: pre-proc., chain., align., post-pro.; the output limit's classes.
struct SavedStrandCounts {
  int64_t counters[SAVED_COUNTERS] = {};
  int64_t cpu_us[SAVED_TIMES] = {};
  int64_t score_classes[SAVED_SCORE_CLASSES] = {};
};

// The alignments one first-file record contributed, in list order.
struct SavedRecordList {
  int record = 0;  // 0-based index in the first file
  MA* first = nullptr;
  MA* last = nullptr;
};

struct SavedList {
  std::string inputs;   // what identifies the input files
  std::string options;  // what identifies the options that change results
  SavedStrandCounts strands[2];  // [0] forward, [1] reverse
  int64_t real_time = 0;      // wall-clock seconds of the run
  std::vector<SavedRecordList> records;  // increasing record index
};

// Writes `list` to `out`; false on a write error.
bool writeSavedList(FILE* out, const SavedList& list);

// What a saved list must match to be merged: the identity strings of this
// run, and the record counts and lengths of both input files (every saved
// alignment must lie inside its records, so that printing it stays there).
struct SavedListCheck {
  std::string inputs;
  std::string options;
  int records1 = 0;
  const int* lengths1 = nullptr;
  int records2 = 0;
  const int* lengths2 = nullptr;
};

// Parses the whole file `text`, checking in this order its version, its
// closing line and checksum, its inputs, its options and its lists. On
// failure returns false with `error` saying what is wrong; nothing of `list`
// is to be used then. The alignments are allocated and stay allocated.
bool parseSavedList(const std::string& text, const SavedListCheck& check, SavedList* list,
                    std::string* error);

// The first score class, of either strand, whose top score is above
// `threshold` and whose count is above `limit`; -1 when there is none. Every
// record starts from the same threshold, and the output limit raises it only
// in such a class: without one, no run raised it, split into shards or not.
int classOverOutputLimit(const SavedStrandCounts counts[2], int threshold, int limit);

// CRC-32 of `length` bytes continuing `crc` (0 to start).
uint32_t savedListChecksum(uint32_t crc, const void* bytes, size_t length);

// The first "key=value" item of `theirs` that differs from `ours` (both
// ';'-separated), as "key: <ours> here, <theirs> in the list".
std::string firstOptionDifference(const std::string& ours, const std::string& theirs);
