// Fuzz target: the multi-FASTA reader on arbitrary file contents, plain or
// gzip-compressed. Each input is read as it is; when it is not itself gzip
// data, it is also read compressed (which must give the same records, or the
// same failure) and with its compressed form cut short (which must fail).
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "sequence/sequence_data.h"

namespace {

struct ReaderInput {
  int fd;
  std::string records;  // what was read, when the read succeeded
};

std::string describe(const SequenceData& d) {
  std::string text = std::to_string(d.size) + " " + std::to_string(d.nbchunks) + "\n";
  for (int k = 0; k < d.nbchunks; k++)
    text += std::string(d.chunkname[k]) + " " + std::to_string(d.chunkstart[k]) + " " +
            std::to_string(d.chunksize[k]) + "\n";
  text.append(reinterpret_cast<const char*>(d.data), static_cast<size_t>(d.size) + 1);
  for (int count : d.base_count) text += " " + std::to_string(count);
  for (int count : d.trinuc_count) text += " " + std::to_string(count);
  return text;
}

// Reads the file and checks the record tables against each other.
int read_and_check(void* context) {
  ReaderInput* input = static_cast<ReaderInput*>(context);
  SequenceData d = CreateDataFromDescriptor(input->fd, "fuzz-input");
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
  input->records = describe(d);
  // The reverse complement and the dot shares of the records read.
  unsigned char* reverse = nullptr;
  CreateDataReverseComplement(d.data, d.size, d.nbchunks, d.chunksize, d.chunkstart, &reverse);
  ComputeDotsTable(d.nbchunks, d.chunksize);
  return 0;
}

// One read of `bytes` as a file: the exit status and what was read.
int read_bytes(const std::string& bytes, std::string* records) {
  std::string name = memory_file(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  ReaderInput input{open(name.c_str(), O_RDONLY), ""};
  if (input.fd < 0) std::abort();
  int status = guarded_run(read_and_check, &input);
  close(input.fd);
  release_files();
  *records = input.records;
  return status;
}

std::string gzip(const std::string& text) {
  z_stream z = {};
  if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  std::string plain_records;
  int plain = read_bytes(text, &plain_records);
  if (size >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b) return 0;  // read as gzip already
  const std::string packed = gzip(text);
  std::string packed_records;
  int unpacked = read_bytes(packed, &packed_records);
  if (unpacked != plain || packed_records != plain_records) std::abort();
  // Any proper prefix of the compressed data is an error.
  size_t cut = size == 0 ? 0 : (bytes[size - 1] * packed.size()) / 256;
  std::string ignored;
  if (read_bytes(packed.substr(0, cut), &ignored) != 1) std::abort();
  return 0;
}
