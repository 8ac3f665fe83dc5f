// Runs split over the first file's records: --records searches some of
// them as the whole run does, --save writes the result list to a file
// instead of printing it, --merge prints saved lists as one run would.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ma.h"
#include "output/saved_list.h"

struct Feature;

struct ShardSettings {
  bool records_given = false;
  std::string records;             // --records SPEC
  std::string save;                // --save FILE ("" none)
  std::vector<std::string> merge;  // --merge LIST, the saved files in order
};

// Written by the command line only.
extern ShardSettings shard_settings;

// Recognises --records, --save and --merge at argv[*index] and reads the
// value into `settings`; false for any other argument.
bool parse_shard_option(int argc, char** argv, int* index, ShardSettings* settings);

// What the record loop does differently, resolved once the input is read.
struct ShardRun {
  bool selecting = false;
  std::vector<char> selected;  // per first-file record, when selecting
  FILE* save_file = nullptr;   // when saving
  SavedList saved;             // the record lists kept while saving
  bool merging = false;
};

// After the whole command line: refuses the combinations a split run cannot
// reproduce (-O, -S, --merge with --records or --save) and opens the save
// file, so that a run never searches for a file it cannot write.
void check_shard_options(const ShardSettings& settings, ShardRun* run);

// After the input is read: resolves --records against the first file's
// records (names and numbers).
void select_shard_records(const ShardSettings& settings, int nbchunks, char* const* deflines,
                          const char* file_name, ShardRun* run);

// Whether the record loop searches record m.
inline bool searches_record(const ShardRun& run, int m) {
  return !run.selecting || run.selected[static_cast<size_t>(m)];
}

// While saving, keeps the merged list of record m instead of merging it
// into the result list; false when not saving (the caller merges).
bool keep_record_list(ShardRun* run, int m, MA* first, MA* last);

// While saving, writes the kept lists with the counters of the two strand
// contexts and the run's elapsed seconds.
void save_shard_run(ShardRun* run, Feature* const forward, Feature* const reverse,
                    int64_t elapsed);

// Reads the saved lists, refuses those made with other inputs or options,
// adds their counters to the two strand contexts and merges their record
// lists into the result list in record order, as the record loop would.
// Returns the sum of the runs' elapsed seconds.
int64_t merge_saved_lists(const ShardSettings& settings, Feature* forward, Feature* reverse,
                          MA** results_first, MA** results_last);

// The canonical strings that identify the inputs and the options that
// change results (computed from the run's configuration after statistics).
// An option added later that changes results belongs in option_identity.
std::string input_identity();
std::string option_identity();
