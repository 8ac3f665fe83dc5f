#include "harness.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "core/config.h"
#include "driver/run.h"
#include "output/result_file.h"
#include "seed/scan.h"
#include "stats/distance_model.h"
#include "stats/karlin.h"
#include "sequence/sequence_data.h"

extern "C" {
void __real_exit(int status) __attribute__((noreturn));
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
void __real_free(void* pointer);
char* __real_strdup(const char* text);
char* __real_strndup(const char* text, size_t length);
FILE* __real_fopen(const char* name, const char* mode);
int __real_fclose(FILE* file);
int __real_open(const char* name, int flags, ...);
int __real_close(int fd);
}

namespace {

// Set while a guarded run is going on; allocations and streams made by the
// program then are recorded so that they can be released after the run.
std::atomic<bool> g_running{false};
pthread_t g_main_thread;
jmp_buf g_return_point;
volatile int g_exit_status = 0;

std::mutex g_lock;
std::unordered_set<void*>* g_blocks = nullptr;
std::unordered_set<FILE*>* g_streams = nullptr;
std::unordered_set<int>* g_descriptors = nullptr;  // opened by the run with open()
std::vector<int> g_files;

void remember(void* pointer) {
  if (pointer == nullptr || !g_running.load()) return;
  std::lock_guard<std::mutex> hold(g_lock);
  g_blocks->insert(pointer);
}

void forget(void* pointer) {
  if (pointer == nullptr) return;
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_blocks != nullptr) g_blocks->erase(pointer);
}

// The values the parameter record holds before any run (its initialiser).
ParametersRecord* g_initial_parameters = nullptr;

void reset_globals() {
  Parameters = *g_initial_parameters;
  substitution_matrix = nullptr;
  max_abs_score = 0;
  full_matrix_given = 0;
  lowercase_masked = 0;
  selected_chunk = 0;
  output_file = nullptr;
  dotplot_file = nullptr;
  dotplot_path.clear();
  for (int i = 0; i < MAX_SEEDS; i++) {
    gp_motif[i] = nullptr;
    span[i] = 0;
    bitweight[i] = 0;
  }
  nbseeds = 0;
  min_span = 0;
  max_span = 0;
  filename[0].clear();
  filename[1].clear();
  nbfiles = 0;
  rho = 0;
  delta = 0;
  chain_span = 0;
  seqdata[0] = SequenceData{};
  seqdata[1] = SequenceData{};
  data_rev = nullptr;
  dots = nullptr;
  gv_delta_shift = nullptr;
  gv_base_frequencies = nullptr;
  gv_pair_probabilities = nullptr;
  gv_word_pair_probabilities = WordPairProbabilities{};
  for (Feature*& f : features) f = nullptr;
  chunk_first = 0;
  chunk_end = 0;
  results_first = nullptr;
  results_last = nullptr;
  real_time_spent = 0;
  for (int& count : progress_count) count = 0;
  ForgetResultFile();
}

// Frees what the run left allocated and closes the streams it left open.
void release_run() {
  std::unordered_set<void*> blocks;
  std::unordered_set<FILE*> streams;
  std::unordered_set<int> descriptors;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    blocks.swap(*g_blocks);
    streams.swap(*g_streams);
    descriptors.swap(*g_descriptors);
  }
  for (FILE* stream : streams) __real_fclose(stream);
  for (int fd : descriptors) __real_close(fd);
  for (void* block : blocks) __real_free(block);
}

}  // namespace

int guarded_run(int (*body)(void* context), void* context) {
  if (g_blocks == nullptr) {
    g_initial_parameters = new ParametersRecord(Parameters);
    g_blocks = new std::unordered_set<void*>;
    g_streams = new std::unordered_set<FILE*>;
    g_descriptors = new std::unordered_set<int>;
  }
  reset_globals();
  g_main_thread = pthread_self();
  g_running.store(true);
  int status;
  if (setjmp(g_return_point) == 0)
    status = body(context);
  else
    status = g_exit_status;
  g_running.store(false);
  std::fflush(nullptr);
  release_run();
  reset_globals();
  return status;
}

std::string memory_file(const unsigned char* bytes, size_t size) {
  int fd = memfd_create("moxil-fuzz-input", 0);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  g_files.push_back(fd);
  return "/proc/self/fd/" + std::to_string(fd);
}

void release_files() {
  for (int fd : g_files) close(fd);
  g_files.clear();
}

extern "C" {

// An exit of the main thread during a run goes back to guarded_run(). An
// exit anywhere else (a worker thread, the fuzzer itself) is a real exit,
// which libFuzzer reports.
void __wrap_exit(int status) {
  if (g_running.load() && pthread_equal(pthread_self(), g_main_thread)) {
    g_exit_status = status;
    longjmp(g_return_point, 1);
  }
  __real_exit(status);
}

void* __wrap_malloc(size_t size) {
  void* pointer = __real_malloc(size);
  remember(pointer);
  return pointer;
}

void* __wrap_calloc(size_t count, size_t size) {
  void* pointer = __real_calloc(count, size);
  remember(pointer);
  return pointer;
}

void* __wrap_realloc(void* pointer, size_t size) {
  forget(pointer);
  void* moved = __real_realloc(pointer, size);
  remember(moved);
  return moved;
}

void __wrap_free(void* pointer) {
  forget(pointer);
  __real_free(pointer);
}

char* __wrap_strdup(const char* text) {
  char* copy = __real_strdup(text);
  remember(copy);
  return copy;
}

char* __wrap_strndup(const char* text, size_t length) {
  char* copy = __real_strndup(text, length);
  remember(copy);
  return copy;
}

// Streams for reading are real; a stream the program opens for writing (the
// -o file) never touches the disk: names with a directory part cannot be
// created, the others write to /dev/null.
FILE* __wrap_fopen(const char* name, const char* mode) {
  FILE* stream;
  if (mode[0] == 'r' || !g_running.load()) {
    stream = __real_fopen(name, mode);
  } else if (name[0] == '\0' || std::strchr(name, '/') != nullptr) {
    errno = ENOENT;
    stream = nullptr;
  } else {
    stream = __real_fopen("/dev/null", "w");
  }
  if (stream != nullptr && g_running.load()) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_streams->insert(stream);
  }
  return stream;
}

// Descriptors the run opens (its input files) are closed after it too.
int __wrap_open(const char* name, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
  }
  int fd = __real_open(name, flags, mode);
  if (fd >= 0 && g_running.load()) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_descriptors->insert(fd);
  }
  return fd;
}

int __wrap_close(int fd) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_descriptors != nullptr) g_descriptors->erase(fd);
  }
  return __real_close(fd);
}

int __wrap_fclose(FILE* stream) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_streams != nullptr) g_streams->erase(stream);
  }
  return __real_fclose(stream);
}

}  // extern "C"
