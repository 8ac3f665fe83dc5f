// Fuzz target: the multi-FASTA reader on arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "harness.h"
#include "sequence/sequence_data.h"

namespace {

struct ReaderInput {
  const char* name;
};

// Reads the file and checks the record tables against each other.
int read_and_check(void* context) {
  const char* name = static_cast<ReaderInput*>(context)->name;
  SequenceData d = CreateData(name);
  if (d.nbchunks < 1 || d.size < 1) std::abort();
  int64_t letters = 0;
  for (int k = 0; k < d.nbchunks; k++) {
    if (d.chunksize[k] < 0 || d.chunkname[k] == nullptr) std::abort();
    if (k > 0 && d.chunkstart[k] != d.chunkstart[k - 1] + d.chunksize[k - 1]) std::abort();
    letters += d.chunksize[k];
  }
  if (d.chunkstart[0] != 0 || letters > d.size) std::abort();
  for (int i = 0; i < d.size; i++)
    if (d.data[i] > 31) std::abort();
  if (d.data[d.size] != 0) std::abort();  // the extra 0 after the letters
  int bases = d.base_count[0] + d.base_count[1] + d.base_count[2] + d.base_count[3];
  if (bases > d.size) std::abort();
  // The reverse complement and the dot shares of the records read.
  unsigned char* reverse = nullptr;
  CreateDataReverseComplement(d.data, d.size, d.nbchunks, d.chunksize, d.chunkstart, &reverse);
  ComputeDotsTable(d.nbchunks, d.chunksize);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string name = memory_file(bytes, size);
  ReaderInput input{name.c_str()};
  guarded_run(read_and_check, &input);
  release_files();
  return 0;
}
