// The run driver: start-up, command line, configuration, input and
// statistics, then the record loop with one worker thread per strand.
#include "driver/run.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/fatal.h"
#include "driver/extensions.h"
#include "driver/options.h"
#include "core/config.h"
#include "core/work_pool.h"
#include "driver/feature.h"
#include "driver/records.h"
#include "driver/shard.h"
#include "output/dotplot.h"
#include "output/print.h"
#include "output/result_file.h"
#include "output/report.h"
#include "postproc/sort.h"
#include "seed/scan.h"
#include "sequence/input_stream.h"
#include "sequence/sequence_data.h"
#include "stats/adjust.h"
#include "stats/distance_model.h"
#include "stats/karlin.h"
#include "stats/significance.h"

namespace {

bool is_standard_input(const char* name) { return name[0] == '-' && name[1] == '\0'; }

// A closed standard descriptor gets /dev/null opened the wrong way round, so
// that no file opened later takes its number and using it fails (EBADF).
void reserve_standard_descriptors() {
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
      open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
}

ShardRun shard_run;

void start_up() {
  // Large work buffers (the kernel rows of every context) always come from
  // fresh zero pages and go back when freed: a threshold that followed the
  // sizes freed would serve them from the heap, cleared and resident, once
  // contexts come and go with many threads.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  reserve_standard_descriptors();
  shard_settings = ShardSettings{};
  shard_run = ShardRun{};
  CreateDefaultSeeds();
  substitution_matrix = int_directtable(32, 32);
  ComputeSubstitutionMatrix();
  for (int k = 0; k < NB_PROGRESS_STEPS; k++) pthread_mutex_init(&progress_lock[k], nullptr);
}

// An -o file that is also an input would be replaced by the results.
void check_output_against_inputs(const int* descriptors, int count) {
  for (int k = 0; k < count; k++)
    if (ResultFileIsInput(descriptors[k]))
      command_line_error("output file \"", ResultFileTarget(), "\" is also an input file");
}

// Each input file is opened once, here, and read later from that descriptor
// (a pipe or a FIFO cannot be opened twice).
void add_file(const char* name, int* descriptors) {
  if (nbfiles == 2) command_line_error("Too many files : \"", name, "\" is the third one ...");
  if (nbfiles == 1 && is_standard_input(name) && is_standard_input(filename[0].c_str()))
    command_line_error("\"", name, "\" (standard input) can be given only once");
  filename[nbfiles] = name;
  int fd = OpenInputFile(name);
  if (fd < 0) command_line_error("Can't open file \"", name, "\"");
  descriptors[nbfiles] = fd;
  nbfiles++;
}

void read_command_line(int argc, char** argv, int* descriptors) {
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] == '-' && !is_standard_input(argv[i]))
      parse_option(argc, argv, &i);
    else
      add_file(argv[i], descriptors);
  }
  if (nbfiles == 0) command_line_error("No file found", " ... ", "give at least one file ...");
  check_output_against_inputs(descriptors, nbfiles);
  check_dotplot_file(descriptors, nbfiles);
}

// Values that depend on several options.
void configure() {
  ParametersRecord& p = Parameters;
  if (lowercase_masked)
    for (int code = 16; code < 32; code++) p.letter_masked[code] = 1;
  p.mutation_rate = p.mutation_pct / 100.0;
  p.indel_rate = p.indel_pct / 100.0;
  p.alpha = p.alpha_pct / 100.0;
  rho = waiting_time_distrib_2(1.0 - p.mutation_rate, bitweight[0] / 2, p.alpha);
  delta = computeDelta(p.indel_rate, rho, p.alpha);
  chain_span = rho + delta + 1;
  initialise_deltashift(delta);
}

void read_file(int fd, const char* name, SequenceData* d) {
  *d = CreateDataFromDescriptor(fd, name);
  if (fd != STDIN_FILENO) close(fd);
}

// With one file both sides describe the same data: the file against itself.
void read_input(const int* descriptors) {
  if (nbfiles == 2) {
    read_file(descriptors[0], filename[0].c_str(), &seqdata[0]);
    read_file(descriptors[1], filename[1].c_str(), &seqdata[1]);
  } else {
    read_file(descriptors[0], filename[0].c_str(), &seqdata[1]);
    seqdata[0] = seqdata[1];
  }
}

void compute_statistics() {
  ParametersRecord& p = Parameters;
  const SequenceData& first = seqdata[0];
  dots = ComputeDotsTable(first.nbchunks, first.chunksize);
  computeWordMutationProbabilities(first.trinuc_count, seqdata[1].trinuc_count);
  BaseFrequencies frequencies = computeBaseFrequencies(seqdata[0].base_count, seqdata[1].base_count);
  PairProbabilities pairs = computePairProbabilities(frequencies);
  if (!full_matrix_given && adjustMatrixToComposition(substitution_matrix, gv_pair_probabilities))
    std::fputs(
        "* Warning : \"substitution matrix was modified due to sequences composition bias\" \n",
        stderr);
  if (p.Lambda < 0 && p.K < 0) {
    p.Lambda = computeLambda(pairs);
    p.K = computeK(pairs, p.Lambda);
  }
  if (p.strand_mode != 0)
    CreateDataReverseComplement(first.data, first.size, first.nbchunks, first.chunksize,
                                first.chunkstart, &data_rev);
}

int longest_record(const SequenceData& d) {
  int longest = 0;
  for (int k = 0; k < d.nbchunks; k++) longest = std::max(longest, d.chunksize[k]);
  return longest;
}

// Alignment scores are sums in 32 bits: the best score of a pair times the
// longest alignment the records allow, plus the largest single step (a pair
// score or a gap opening with its extension), must fit.
void check_score_range() {
  int64_t best_pair = 0;
  int64_t largest_step =
      std::llabs(int64_t{Parameters.gap_open}) + std::llabs(int64_t{Parameters.gap_extend});
  for (int i = 0; i < 32; i++)
    for (int j = 0; j < 32; j++) {
      const int64_t score = substitution_matrix[i][j];
      best_pair = std::max<int64_t>(best_pair, score);
      largest_step = std::max<int64_t>(largest_step, std::llabs(score));
    }
  const int64_t longest = std::min(longest_record(seqdata[0]), longest_record(seqdata[1])) + 1;
  if (best_pair * longest + largest_step > INT32_MAX)
    fatal(EXIT_ERROR,
          "* Error : \"the scores given (-C or -G parameter) are too large for sequences of "
          "this length\\n\" \n");
}

void select_records() {
  if (selected_chunk == 0) {
    chunk_first = 0;
    chunk_end = seqdata[0].nbchunks;
    std::fputs(
        "* Warning : \"the -S 0 parameter enumerates all the first file chunks, indexing one "
        "at a time : it can be slow !!\" \n",
        stderr);
  } else if (selected_chunk > seqdata[0].nbchunks) {
    command_line_error("selected fastachunk does not exist in\"", filename[0].c_str(),
                       "\" file , please check your -S parameter");
  } else {
    chunk_first = selected_chunk - 1;
    chunk_end = selected_chunk;
  }
}

// Searches the requested strands of record m (both at once unless one
// thread is asked for) and merges their alignments into the run's result list.
void process_record(int m, WorkPool* pool, bool strands_together) {
  CheckRecordLength(m);
  const int length = seqdata[0].chunksize[m];
  const int threshold = RecordThreshold(m);
  const int mode = Parameters.strand_mode;
  if (mode != 1) StartStrand(features[0], 0, m, length, threshold, pool);
  if (mode != 1 && !strands_together) pthread_join(features[0]->thread, nullptr);
  if (mode != 0) StartStrand(features[1], 1, m, length, threshold, pool);
  if (mode != 1 && strands_together) pthread_join(features[0]->thread, nullptr);
  if (mode != 0) pthread_join(features[1]->thread, nullptr);
  MergeRecord(features[0], features[1], m, &shard_run);
}

void record_loop() {
  real_time_spent = static_cast<int>(std::time(nullptr));
  select_records();
  for (int k = 0; k < 4; k++) InitFeature(&features[k]);
  if (shard_run.merging) {
    real_time_spent -= static_cast<int>(merge_saved_lists(shard_settings, features[0], features[1],
                                                          &results_first, &results_last));
  } else {
    // The records before the first one too short to be indexed are
    // searched; the run then ends with its error, the pool stopped.
    int end = chunk_first;
    while (end < chunk_end && !(searches_record(shard_run, end) && seqdata[0].chunksize[end] < min_span))
      end++;
    const int strands = Parameters.strand_mode == 2 ? 2 : 1;
    const int threads = thread_count > 0 ? thread_count : AvailableCores();
    const ThreadPlan plan = PlanThreads(threads, strands, end - chunk_first);
    WorkPool* pool = plan.pool_workers > 0 ? StartWorkPool(plan.pool_workers) : nullptr;
    for (int k = 0; k < 2; k++) features[k]->read_ahead = plan.read_ahead;
    if (end - chunk_first > 1) {
      SearchRecordsTogether(chunk_first, end, plan.records_together, plan.strands_together, pool,
                            &shard_run);
      chunk_first = end;
    }
    for (; chunk_first < end; chunk_first++)
      if (searches_record(shard_run, chunk_first))
        process_record(chunk_first, pool, plan.strands_together);
    StopWorkPool(pool);
    if (end < chunk_end) CheckRecordLength(end);
  }
  int group = Parameters.sort_group;
  if (group == 4 || group == 6 || group == 8) radixSortMA(&results_first, &results_last, 1 << 30, 1);
}

}  // namespace

int run_moxil(int argc, char** argv) {
  start_up();
  int descriptors[2] = {-1, -1};
  read_command_line(argc, argv, descriptors);
  if (!shard_settings.save.empty() && dotplot_file != nullptr)
    command_line_error("\"", "--dotplot", "\" cannot be used with --save: give it to --merge");
  check_shard_options(shard_settings, &shard_run);
  configure();
  read_input(descriptors);
  compute_statistics();
  check_score_range();
  select_shard_records(shard_settings, seqdata[0].nbchunks, seqdata[0].chunkdefline,
                       filename[0].c_str(), &shard_run);
  record_loop();
  if (shard_run.save_file != nullptr) {
    save_shard_run(&shard_run, features[0], features[1],
                   static_cast<int>(std::time(nullptr)) - real_time_spent);
  } else {
    printResults(results_first);
    if (dotplot_file != nullptr)
      writeDotplotFile(dotplot_file, plotAxis(seqdata[0], filename[0]),
                       plotAxis(seqdata[1], filename[nbfiles - 1]), nbfiles == 1, results_first,
                       Parameters.output_limit);
  }
  FinishResults(result_stream());
  real_time_spent = static_cast<int>(std::time(nullptr)) - real_time_spent;
  printParameters();
  printStatistics();
  return 0;
}
