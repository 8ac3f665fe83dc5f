/*
 * Lets one search be split into runs over some of the first file's records and joined again.
 * Options are parsed and checked before the input is read, the record selection is resolved after
 * it. A saving run collects each record's merged list in its ShardRun and writes them at the end
 * with counters and identity strings. A merging run reads such files, has their identities checked
 * against its own, and rebuilds counters and result list without searching. The identity strings
 * read globals, so configuration and statistics must be complete before a save or a merge.
 */
#include "driver/shard.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <map>

#include "core/fatal.h"
#include "core/feature.h"
#include "driver/options.h"
#include "core/config.h"
#include "postproc/sort.h"
#include "sequence/record_selection.h"
#include "sequence/sequence_data.h"
#include "stats/significance.h"

ShardSettings shard_settings;

namespace {

// Compared with the configured limit to detect -O, so -O given with exactly this value passes as
// if it were absent.
constexpr int DEFAULT_OUTPUT_LIMIT = 1000000;

// Moves *index onto the value, so the caller's argument loop goes on after it instead of reading
// the value as a file or option.
const char* option_value(int argc, char** argv, int* index) {
  if (*index + 1 >= argc) command_line_error("\"", argv[*index], "\" found without argument");
  ++*index;
  return argv[*index];
}

// Empty items are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty item. The
// --merge parser relies on this to refuse stray commas.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  va_list args, again;
  va_start(args, pattern);
  // The measuring call below uses up args, so the writing call needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  // One byte more than the text for the terminator vsnprintf writes, dropped again by pop_back; a
  // failed measurement counts as length 0.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), pattern, again);
  va_end(again);
  text.pop_back();
  return text;
}

// Sizes and counts stand in clear beside two checksums, one over the sequence data and one over
// record names and lengths.
std::string file_identity(const SequenceData& d) {
  uint32_t letters = savedListChecksum(0, d.data, static_cast<size_t>(d.size));
  uint32_t names = 0;
  for (int k = 0; k < d.nbchunks; k++) {
    // The terminating zero is included so that the names "ab", "c" and "a", "bc" feed different
    // bytes; each call continues from the previous checksum.
    names = savedListChecksum(names, d.chunkname[k], std::strlen(d.chunkname[k]) + 1);
    names = savedListChecksum(names, &d.chunksize[k], sizeof d.chunksize[k]);
  }
  return format("%d,%d,%08" PRIx32 ",%08" PRIx32, d.size, d.nbchunks, letters, names);
}

// The counters of a context in the saved order.
SavedStrandCounts counters_of(const Feature* f) {
  SavedStrandCounts s;
  const StrandCounters& c = f->counters;
  // The position in this array is the counter's meaning in the saved list: add_counters must name
  // the same fields in the same order, or a merge adds to the wrong ones.
  const int64_t counters[SAVED_COUNTERS] = {
      c.nb_keys_removed, c.nb_single_hit,   c.nb_single_hit_tests, c.nb_single_hit_ext,
      c.nb_chains_built, c.nb_align_tested, c.nb_align_detected,   c.nb_grouping_tests,
      c.nb_align_linked, c.nb_align_postpros};
  std::copy(counters, counters + SAVED_COUNTERS, s.counters);
  const int64_t times[SAVED_TIMES] = {f->cpu.preproc, f->cpu.chain, f->cpu.align, f->cpu.postproc};
  std::copy(times, times + SAVED_TIMES, s.cpu_us);
  std::copy(c.MAcount, c.MAcount + SAVED_SCORE_CLASSES, s.score_classes);
  return s;
}

// The inverse of counters_of, but it adds to what the context already holds instead of replacing
// it.
void add_counters(Feature* f, const SavedStrandCounts& s) {
  StrandCounters& c = f->counters;
  int64_t* counters[SAVED_COUNTERS] = {
      &c.nb_keys_removed, &c.nb_single_hit,   &c.nb_single_hit_tests, &c.nb_single_hit_ext,
      &c.nb_chains_built, &c.nb_align_tested, &c.nb_align_detected,   &c.nb_grouping_tests,
      &c.nb_align_linked, &c.nb_align_postpros};
  for (int k = 0; k < SAVED_COUNTERS; k++) *counters[k] += s.counters[k];
  int64_t* times[SAVED_TIMES] = {&f->cpu.preproc, &f->cpu.chain, &f->cpu.align, &f->cpu.postproc};
  for (int k = 0; k < SAVED_TIMES; k++) *times[k] += s.cpu_us[k];
  for (int k = 0; k < SAVED_SCORE_CLASSES; k++)
    c.MAcount[k] += static_cast<int>(s.score_classes[k]);
}

std::string read_whole_file(const std::string& name) {
  FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) fatal(EXIT_ERROR, "* Error : can't read saved list \"%s\"\n", name.c_str());
  std::string text;
  char block[1 << 16];
  size_t length;
  while ((length = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, length);
  // fread returns 0 both at the end and on an error; without this test a partly read file would go
  // on to the parser as if whole.
  if (std::ferror(file)) fatal(EXIT_ERROR, "* Error : can't read saved list \"%s\"\n", name.c_str());
  std::fclose(file);
  return text;
}

}  // namespace

// A repeated --records or --save replaces the earlier value, while a repeated --merge appends its
// names to the list.
bool parse_shard_option(int argc, char** argv, int* index, ShardSettings* settings) {
  const char* a = argv[*index];
  if (std::strcmp(a, "--records") == 0) {
    settings->records = option_value(argc, argv, index);
    settings->records_given = true;
  } else if (std::strcmp(a, "--save") == 0) {
    settings->save = option_value(argc, argv, index);
    if (settings->save.empty()) command_line_error("\"", a, "\" found without filename");
  } else if (std::strcmp(a, "--merge") == 0) {
    for (const std::string& name : split_commas(option_value(argc, argv, index))) {
      if (name.empty()) command_line_error("\"", a, "\" is followed by an empty file name");
      settings->merge.push_back(name);
    }
  } else {
    return false;
  }
  return true;
}

void check_shard_options(const ShardSettings& settings, ShardRun* run) {
  const bool split = settings.records_given || !settings.save.empty() || !settings.merge.empty();
  if (!split) return;
  if (!settings.merge.empty() && (settings.records_given || !settings.save.empty()))
    command_line_error("\"", "--merge", "\" cannot be used with --records or --save");
  if (Parameters.output_limit != DEFAULT_OUTPUT_LIMIT)
    command_line_error("\"", "-O",
                       "\" cannot be used with --records, --save or --merge: the output limit "
                       "raises score thresholds across records");
  if (selected_chunk != 0)
    command_line_error("\"", "-S",
                       "\" cannot be used with --records, --save or --merge: they search as -S 0 "
                       "does");
  // Reached only once the combinations above are accepted, so a refused command line does not
  // truncate an existing save file.
  run->merging = !settings.merge.empty();
  if (!settings.save.empty()) {
    run->save_file = std::fopen(settings.save.c_str(), "wb");
    if (run->save_file == nullptr)
      command_line_error("Can't create file \"", settings.save.c_str(), "\"");
  }
}

void select_shard_records(const ShardSettings& settings, int nbchunks, char* const* deflines,
                          const char* file_name, ShardRun* run) {
  // Leaves run->selecting false, which makes searches_record accept every record.
  if (!settings.records_given) return;
  std::vector<int> records;
  std::string error;
  if (!selectRecords(settings.records, nbchunks, deflines, &records, &error))
    command_line_error("\"--records ", settings.records.c_str(),
                       ("\" is not valid for \"" + std::string(file_name) + "\": " + error).c_str());
  run->selecting = true;
  // One flag per record gives the record loop a direct look-up, and a record listed twice is still
  // searched once.
  run->selected.assign(static_cast<size_t>(nbchunks), 0);
  for (int m : records) run->selected[static_cast<size_t>(m)] = 1;
}

bool keep_record_list(ShardRun* run, int m, MA* first, MA* last) {
  if (run->save_file == nullptr) return false;
  // Only the two end pointers are stored, so the list's nodes must stay alive and unchanged until
  // save_shard_run has written them. The record number counts from 0.
  run->saved.records.push_back(SavedRecordList{m, first, last});
  return true;
}

void save_shard_run(ShardRun* run, Feature* const forward, Feature* const reverse,
                    int64_t elapsed) {
  if (run->save_file == nullptr) return;
  SavedList& saved = run->saved;
  saved.inputs = input_identity();
  saved.options = option_identity();
  saved.strands[0] = counters_of(forward);
  saved.strands[1] = counters_of(reverse);
  saved.real_time = elapsed;
  // Buffered data may reach the disk only at the close, so a failing fclose counts as a failed
  // write too.
  if (!writeSavedList(run->save_file, saved) || std::fclose(run->save_file) != 0)
    fatal(EXIT_ERROR, "* Error : can't write saved list \"%s\"\n", shard_settings.save.c_str());
  run->save_file = nullptr;
}

int64_t merge_saved_lists(const ShardSettings& settings, Feature* forward, Feature* reverse,
                          MA** results_first, MA** results_last) {
  // What a saved list has to match: the identities of this run's inputs and options, and the
  // record counts and lengths of both sides.
  SavedListCheck check;
  check.inputs = input_identity();
  check.options = option_identity();
  check.records1 = seqdata[0].nbchunks;
  check.lengths1 = seqdata[0].chunksize;
  check.records2 = seqdata[1].nbchunks;
  check.lengths2 = seqdata[1].chunksize;

  // Keyed by record number, so the final loop goes in record order whatever the order of the
  // files. The name pointers refer into settings.merge, which is not changed here.
  std::map<int, std::pair<SavedRecordList, const std::string*>> by_record;
  SavedStrandCounts sums[2];
  int64_t real_time = 0;
  for (const std::string& name : settings.merge) {
    SavedList list;
    std::string error;
    if (!parseSavedList(read_whole_file(name), check, &list, &error))
      fatal(EXIT_ERROR, "* Error : saved list \"%s\" %s\n", name.c_str(), error.c_str());
    for (const SavedRecordList& record : list.records) {
      // emplace leaves an existing entry alone, so on a duplicate `place` still names the file
      // that brought the record first.
      auto [place, fresh] = by_record.emplace(record.record, std::make_pair(record, &name));
      if (!fresh)
        fatal(EXIT_ERROR, "* Error : record %d is in both saved lists \"%s\" and \"%s\"\n",
              record.record + 1, place->second.second->c_str(), name.c_str());
    }
    for (int s = 0; s < 2; s++) {
      // Summed over all lists before the limit is tested: 600000 candidates of one class in each
      // of two lists pass singly, but their 1200000 exceed a limit of 1000000.
      for (int k = 0; k < SAVED_COUNTERS; k++) sums[s].counters[k] += list.strands[s].counters[k];
      for (int k = 0; k < SAVED_TIMES; k++) sums[s].cpu_us[k] += list.strands[s].cpu_us[k];
      for (int k = 0; k < SAVED_SCORE_CLASSES; k++)
        sums[s].score_classes[k] += list.strands[s].score_classes[k];
    }
    real_time += list.real_time;
  }
  // Every record starts from the same threshold (the whole first file is the
  // search space). The output limit raises it only in a class whose top is
  // above it; while no such class holds more candidates than the limit in
  // all records together, no run raised it, split or not.
  const int threshold = computeScoreThreshold(Parameters.K, Parameters.Lambda, seqdata[0].size,
                                              seqdata[1].size, Parameters.evalue);
  if (classOverOutputLimit(sums, threshold, Parameters.output_limit) >= 0)
    fatal(EXIT_ERROR,
          "* Error : the saved lists hold more than %d candidates of one score class above the "
          "threshold (the -O limit): a single run raises its score threshold there, so the merge "
          "cannot be the same\n",
          Parameters.output_limit);
  // Duplicates have already ended the run, so the map's size is the number of distinct records.
  // Missing ones only cause a warning and the merge goes on with the rest.
  if (static_cast<int>(by_record.size()) < seqdata[0].nbchunks)
    std::fprintf(stderr,
                 "* Warning : \"the saved lists hold %d of the %d records of the first file\" \n",
                 static_cast<int>(by_record.size()), seqdata[0].nbchunks);
  // The contexts did no search in a merging run; the sums go into them because the run report
  // takes its counters from there.
  add_counters(forward, sums[0]);
  add_counters(reverse, sums[1]);
  // Each record's progress dots, as its search wrote them, so that the
  // report reads as the single run's.
  const int strands = Parameters.strand_mode == 2 ? 2 : 1;
  for (auto& [record, entry] : by_record) {
    // dots holds the count for one strand: a record with 3 dots searched on both strands prints 6.
    for (int k = 0; k < strands * dots[record]; k++) std::fputc('.', stderr);
    MergeSort_MALists(entry.first.first, entry.first.last, results_first, results_last);
  }
  std::fflush(nullptr);
  // The caller subtracts this from its start time, so the saved runs' seconds count as elapsed:
  // start 1000, 30 saved seconds and an end at 1002 give 1002 - 970 = 32.
  return real_time;
}

std::string input_identity() {
  // With one file both sides describe the same data, so the file count is what tells a file
  // against itself from the same file given twice.
  return format("files=%d;first=", nbfiles) + file_identity(seqdata[0]) + ";second=" +
         file_identity(seqdata[1]);
}

std::string option_identity() {
  const ParametersRecord& p = Parameters;
  uint32_t matrix = 0;
  // The rows are fed in one after the other, so they need not lie next to each other in memory.
  // The matrix is taken as it stands, including a composition adjustment.
  for (int i = 0; i < 32; i++)
    matrix = savedListChecksum(matrix, substitution_matrix[i], 32 * sizeof(int));
  std::string seeds;
  for (int i = 0; i < nbseeds; i++) seeds += (i ? "," : "") + std::string(gp_motif[i]);
  // Field order and formats are part of the identity: changing them makes lists saved earlier
  // differ from this run even with equal options.
  return format("matrix=%08" PRIx32 ";max=%d;costs=%d,%d,%d,%d;G=%d,%d;X=%d;", matrix,
                max_abs_score, p.cost_match, p.cost_transversion, p.cost_transition,
                p.cost_other, p.gap_open, p.gap_extend, p.xdrop) +
         format("L=%.17g,%.17g;E=%.17g;e=%.17g;t=%.17g;", p.Lambda, p.K, p.evalue,
                p.min_entropy, p.trim) +
         format("m=%d;i=%d;a=%d;c=%d;r=%d;T=%d;l=%d;", p.mutation_pct, p.indel_pct, p.alpha_pct,
                p.hit_criterion, p.strand_mode, p.tandem_distance, lowercase_masked) +
         format("W=%d,%d;w=%.17g;s=%d;O=%d;rho=%d;delta=%d;p=", p.window_min, p.window_max,
                p.window_coef, p.sort_code, p.output_limit, rho, delta) +
         seeds + (p.max_occ > 0 ? format(";max-occ=%d", p.max_occ) : std::string());
}
