// Input through gzip, pipes and standard input, and results that are never
// lost or destroyed: the real binary, exact bytes and exit statuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

const std::string EXAMPLES = std::string(MOXIL_SOURCE_DIR) + "/examples";

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// `text` as one gzip member.
std::string gzip(const std::string& text) {
  z_stream z = {};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The inputs of the identity test: the shared data folder when there is one
// (MOXIL_DATA, or ../shared/data beside the project), else the copies the
// project bundles. Compressed files are given decompressed.
struct Input {
  std::string name;
  std::string text;
};

std::string gunzip(const std::string& bytes) {
  z_stream z = {};
  EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
  std::string out;
  char buffer[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  EXPECT_EQ(status, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

std::vector<std::string> identity_files() {
  const char* given = std::getenv("MOXIL_DATA");
  fs::path shared = given ? fs::path(given) : fs::path(MOXIL_SOURCE_DIR) / ".." / "shared" / "data";
  std::vector<fs::path> files;
  if (fs::is_directory(shared)) {
    for (const auto& entry : fs::directory_iterator(shared))
      if (entry.path().extension() == ".fa" || entry.path().extension() == ".gz")
        files.push_back(entry.path());
  } else {
    files = {fs::path(EXAMPLES) / "dwv.fa", fs::path(EXAMPLES) / "vdv1.fa",
             fs::path(data_directory()) / "lambda.fa", fs::path(data_directory()) / "pseudocat.fa",
             fs::path(data_directory()) / "pseudopig.fa"};
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> names;
  for (const fs::path& file : files) names.push_back(file.string());
  return names;
}

Input identity_input(const std::string& path) {
  fs::path file(path);
  std::string bytes = read_file(path);
  bool compressed = file.extension() == ".gz";
  return {compressed ? file.stem().string() : file.filename().string(),
          compressed ? gunzip(bytes) : bytes};
}

// A process that writes `bytes` into the FIFO `path` once a reader opens it;
// killed if it is still waiting when the object goes away.
class FifoWriter {
 public:
  FifoWriter(const std::string& path, const std::string& bytes) {
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      FILE* fifo = std::fopen(path.c_str(), "wb");
      if (fifo) {
        std::fwrite(bytes.data(), 1, bytes.size(), fifo);
        std::fclose(fifo);
      }
      _exit(0);
    }
  }
  ~FifoWriter() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

// The same file read plain, gzipped and from a FIFO, under the same name (the
// name of a file without header is the record name): the same stdout and
// stderr. The file is the first one (indexed) and the second one (scanned).
// Every file of the shared data folder, or the bundled copies.
class EveryDataFile : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryDataFile, SameBytesPlainGzippedAndPiped) {
  ScratchDirectory scratch;
  const std::string other = EXAMPLES + "/vdv1.fa";
  {
    const Input input = identity_input(GetParam());
    for (const char* kind : {"plain", "gzip", "fifo"}) fs::create_directory(scratch.path() + "/" + kind);
    write_file(scratch.path() + "/plain/" + input.name, input.text);
    write_file(scratch.path() + "/gzip/" + input.name, gzip(input.text));
    const std::string fifo = scratch.path() + "/fifo/" + input.name;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (bool first : {true, false}) {
      std::vector<std::string> arguments = {"-d", "1"};
      if (first) arguments.insert(arguments.end(), {input.name, other});
      else arguments.insert(arguments.end(), {other, input.name});
      RunResult plain = run_moxil(arguments, scratch.path() + "/plain");
      ASSERT_EQ(plain.status, 0) << plain.err;
      RunResult gzipped = run_moxil(arguments, scratch.path() + "/gzip");
      RunResult piped;
      {
        FifoWriter writer(fifo, input.text);
        piped = run_moxil(arguments, scratch.path() + "/fifo");
      }
      for (const RunResult* run : {&gzipped, &piped}) {
        EXPECT_EQ(run->status, 0);
        EXPECT_TRUE(run->out == plain.out);
        EXPECT_EQ(mask_timing(run->err), mask_timing(plain.err));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shared, EveryDataFile, ::testing::ValuesIn(identity_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).filename().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// "-" reads standard input, as either file, plain or gzipped; only the name
// in the run report differs.
TEST(CompressedAndStreamedInput, DashIsStandardInput) {
  ScratchDirectory scratch;
  const std::string dwv = EXAMPLES + "/dwv.fa", vdv1 = EXAMPLES + "/vdv1.fa";
  write_file(scratch.path() + "/dwv.fa.gz", gzip(read_file(dwv)));
  RunResult reference = run_moxil({"-d", "2", dwv, vdv1}, scratch.path());
  ASSERT_EQ(reference.status, 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string stdin_path;
    std::string replaced;  // the name "-" stands for in the report
  };
  const std::vector<Case> cases = {
      {{"-d", "2", "-", vdv1}, dwv, "\"" + dwv + "\""},
      {{"-d", "2", dwv, "-"}, vdv1, "\"" + vdv1 + "\""},
      {{"-d", "2", "-", vdv1}, scratch.path() + "/dwv.fa.gz", "\"" + dwv + "\""},
      {{"-d", "2", "/dev/stdin", vdv1}, dwv, "\"" + dwv + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[2] + " " + c.arguments[3] + " < " + c.stdin_path);
    RunResult run = run_moxil(c.arguments, scratch.path(), c.stdin_path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, reference.out);
    std::string name = "\"" + (c.arguments[2] == dwv ? c.arguments[3] : c.arguments[2]) + "\"";
    EXPECT_EQ(mask_timing(run.err), replace_once(mask_timing(reference.err), c.replaced, name));
  }
}

TEST(CompressedAndStreamedInput, StandardInputOnlyOnce) {
  ScratchDirectory scratch;
  RunResult run = run_moxil({"-", "-"}, scratch.path(), EXAMPLES + "/dwv.fa");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.substr(0, run.err.find("*  usage:")),
            "** ERROR:\n  \"-\" (standard input) can be given only once\n");
  EXPECT_EQ(run.out, "");
}

// A damaged compressed file ends the run with an error naming it; nothing is
// printed as results.
TEST(CompressedAndStreamedInput, DamagedCompressedFiles) {
  ScratchDirectory scratch;
  const std::string text = read_file(EXAMPLES + "/dwv.fa");
  const std::string packed = gzip(text);
  std::string flipped = packed;
  flipped[packed.size() / 2] ^= 0x55;
  std::string bad_check = packed;
  bad_check[packed.size() - 6] ^= 1;  // the CRC of the data
  struct Case {
    const char* label;
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"cut in the middle", packed.substr(0, packed.size() / 2),
       "truncated compressed data (unexpected end of file)"},
      {"cut before the last trailer byte", packed.substr(0, packed.size() - 1),
       "truncated compressed data (unexpected end of file)"},
      {"magic bytes alone", packed.substr(0, 2), "truncated compressed data (unexpected end of file)"},
      {"wrong data check", bad_check, "corrupt compressed data (incorrect data check)"},
      {"plain text after the data", packed + ">x\nACGT\n",
       "unexpected data after the compressed data (not a gzip member)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(scratch.path() + "/bad.fa.gz", c.bytes);
    RunResult run = run_moxil({"-d", "3", "bad.fa.gz", EXAMPLES + "/vdv1.fa"}, scratch.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "* Error : file \"bad.fa.gz\" : " + c.error + "\n");
  }
  // A flipped byte inside the data: an error, never a run reported as success.
  write_file(scratch.path() + "/bad.fa.gz", flipped);
  RunResult run = run_moxil({"-d", "3", "bad.fa.gz", EXAMPLES + "/vdv1.fa"}, scratch.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("* Error : file \"bad.fa.gz\" : ", 0), 0u) << run.err;
}

// Several members one after another read as their texts one after another.
TEST(CompressedAndStreamedInput, ConcatenatedMembers) {
  ScratchDirectory scratch;
  const std::string text = read_file(EXAMPLES + "/dwv.fa");
  const size_t cut = text.size() / 3;  // inside a sequence line
  write_file(scratch.path() + "/x.fa", text);
  RunResult plain = run_moxil({"-d", "2", "x.fa", EXAMPLES + "/vdv1.fa"}, scratch.path());
  write_file(scratch.path() + "/x.fa", gzip(text.substr(0, cut)) + gzip("") + gzip(text.substr(cut)));
  RunResult joined = run_moxil({"-d", "2", "x.fa", EXAMPLES + "/vdv1.fa"}, scratch.path());
  EXPECT_EQ(joined.status, 0);
  EXPECT_EQ(joined.out, plain.out);
  EXPECT_EQ(mask_timing(joined.err), mask_timing(plain.err));
}

// ---- results ----

std::vector<std::string> directory_listing(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string WRITE_ERROR = "* Error : unable to write the results to ";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A run that fails for any reason leaves an existing -o file as it was, and
// no file of its own behind.
TEST(Results, FailedRunLeavesTheOutputFileUntouched) {
  const std::string dwv = EXAMPLES + "/dwv.fa", vdv1 = EXAMPLES + "/vdv1.fa";
  const std::vector<std::vector<std::string>> failing = {
      {"-o", "hits.txt", dwv, "missing.fa"},
      {"-o", "hits.txt", dwv, "empty.fa"},
      {"-o", "hits.txt", dwv, vdv1, "-d", "9"},
      {"-o", "hits.txt", "-S", "2", dwv, vdv1},
      {"-o", "hits.txt", "-o", "other.txt", "-q", dwv},
      {"-o", "other.txt", "-o", "hits.txt", "truncated.fa.gz", vdv1},
  };
  for (const auto& arguments : failing) {
    std::string label;
    for (const std::string& a : arguments) label += a + " ";
    SCOPED_TRACE(label);
    ScratchDirectory scratch;
    write_file(scratch.path() + "/hits.txt", "earlier results\n");
    write_file(scratch.path() + "/empty.fa", ">nothing\n");
    write_file(scratch.path() + "/truncated.fa.gz", gzip(read_file(dwv)).substr(0, 100));
    RunResult run = run_moxil(arguments, scratch.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(scratch.path() + "/hits.txt"), "earlier results\n");
    EXPECT_EQ(directory_listing(scratch.path()),
              (std::vector<std::string>{"empty.fa", "hits.txt", "truncated.fa.gz"}));
  }
}

// A good run replaces the file as a whole: its permissions, the symbolic link
// leading to it, and an earlier -o target stay as they were.
TEST(Results, GoodRunPutsTheFileInPlace) {
  ScratchDirectory scratch;
  const std::string dwv = EXAMPLES + "/dwv.fa", vdv1 = EXAMPLES + "/vdv1.fa";
  RunResult reference = run_moxil({"-d", "3", dwv, vdv1}, scratch.path());
  write_file(scratch.path() + "/kept.txt", "earlier results\n");
  write_file(scratch.path() + "/real.txt", "earlier results\n");
  chmod((scratch.path() + "/real.txt").c_str(), 0640);
  fs::create_symlink("real.txt", scratch.path() + "/link.txt");
  RunResult run = run_moxil({"-o", "kept.txt", "-d", "3", "-o", "link.txt", dwv, vdv1}, scratch.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read_file(scratch.path() + "/kept.txt"), "earlier results\n");
  EXPECT_EQ(read_file(scratch.path() + "/real.txt"), reference.out);
  EXPECT_TRUE(fs::is_symlink(scratch.path() + "/link.txt"));
  struct stat info;
  ASSERT_EQ(stat((scratch.path() + "/real.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(directory_listing(scratch.path()),
            (std::vector<std::string>{"kept.txt", "link.txt", "real.txt"}));
}

// An -o file that is an input is refused before anything is written.
TEST(Results, OutputNamingAnInputIsRefused) {
  ScratchDirectory scratch;
  const std::string text = read_file(EXAMPLES + "/dwv.fa");
  write_file(scratch.path() + "/victim.fa", text);
  fs::create_symlink("victim.fa", scratch.path() + "/alias.fa");
  struct Case {
    std::vector<std::string> arguments;
    std::string stdin_path;
    std::string named;
  };
  const std::string vdv1 = EXAMPLES + "/vdv1.fa";
  const std::vector<Case> cases = {
      {{"victim.fa", vdv1, "-o", "victim.fa"}, "/dev/null", "victim.fa"},
      {{"-o", "./victim.fa", vdv1, "victim.fa"}, "/dev/null", "./victim.fa"},
      {{"-o", "alias.fa", "victim.fa"}, "/dev/null", "alias.fa"},
      {{"-o", "victim.fa", "-", vdv1}, scratch.path() + "/victim.fa", "victim.fa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    RunResult run = run_moxil(c.arguments, scratch.path(), c.stdin_path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, run.err.find("*  usage:")),
              "** ERROR:\n  output file \"" + c.named + "\" is also an input file\n");
    EXPECT_EQ(read_file(scratch.path() + "/victim.fa"), text);
  }
}

// A run stopped by a signal while it waits for its input (a FIFO nobody
// writes to) removes its temporary file and leaves the -o file as it was.
TEST(Results, StoppedRunLeavesNoTemporaryFile) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    ScratchDirectory scratch;
    write_file(scratch.path() + "/hits.txt", "earlier results\n");
    ASSERT_EQ(mkfifo((scratch.path() + "/silent.fa").c_str(), 0600), 0);
    pid_t child = fork();
    if (child == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
      if (chdir(scratch.path().c_str()) != 0 || !std::freopen("/dev/null", "w", stderr)) _exit(127);
      std::string dwv = EXAMPLES + "/dwv.fa";
      execl(MOXIL_BINARY, MOXIL_BINARY, "-o", "hits.txt", dwv.c_str(), "silent.fa", (char*)nullptr);
      _exit(127);
    }
    // Wait for the temporary file to appear (at most 10 s).
    for (int wait = 0; wait < 1000 && directory_listing(scratch.path()).size() < 3; ++wait) usleep(10000);
    EXPECT_EQ(directory_listing(scratch.path()).size(), 3u);
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(read_file(scratch.path() + "/hits.txt"), "earlier results\n");
    EXPECT_EQ(directory_listing(scratch.path()), (std::vector<std::string>{"hits.txt", "silent.fa"}));
  }
}

// Write failures on the -o file and on standard output: a message naming the
// output and its errno, status 1.
TEST(Results, WriteFailuresAreReported) {
  ScratchDirectory scratch;
  const std::string dwv = EXAMPLES + "/dwv.fa", vdv1 = EXAMPLES + "/vdv1.fa";
  RunResult to_file = run_moxil({"-d", "3", "-o", "/dev/full", dwv, vdv1}, scratch.path());
  EXPECT_EQ(to_file.status, 1);
  EXPECT_TRUE(ends_with(to_file.err, WRITE_ERROR + "\"/dev/full\": errno = 28 (No space left on device) \n"))
      << to_file.err;
  RunResult to_stdout = run_moxil_to({"-d", "3", dwv, vdv1}, scratch.path(), "/dev/full");
  EXPECT_EQ(to_stdout.status, 1);
  EXPECT_TRUE(ends_with(to_stdout.err, WRITE_ERROR + "standard output: errno = 28 (No space left on device) \n"))
      << to_stdout.err;
  RunResult closed = run_moxil_to({"-d", "3", dwv, vdv1}, scratch.path(), "");
  EXPECT_EQ(closed.status, 1);
  EXPECT_TRUE(ends_with(closed.err, WRITE_ERROR + "standard output: errno = 9 (Bad file descriptor) \n"))
      << closed.err;
  // Nothing to write to a closed standard output loses nothing.
  RunResult nothing =
      run_moxil_to({"-d", "0", "-E", "1e-100", dwv, data_directory() + "/lambda.fa"}, scratch.path(), "");
  EXPECT_EQ(nothing.status, 0) << nothing.err;
}

// A pipe whose reader has gone: with SIGPIPE ignored an error and status 1,
// with its default action the process ends by the signal, without message.
TEST(Results, ClosedPipe) {
  for (bool ignored : {true, false}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE default");
    ScratchDirectory scratch;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const std::string err_path = scratch.path() + "/stderr";
    pid_t child = fork();
    if (child == 0) {
      signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
      dup2(ends[1], STDOUT_FILENO);
      FILE* err = std::freopen(err_path.c_str(), "w", stderr);
      if (err == nullptr) _exit(127);
      std::string dwv = EXAMPLES + "/dwv.fa", vdv1 = EXAMPLES + "/vdv1.fa";
      execl(MOXIL_BINARY, MOXIL_BINARY, "-d", "3", dwv.c_str(), vdv1.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string err = read_file(err_path);
    if (ignored) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_TRUE(ends_with(err, WRITE_ERROR + "standard output: errno = 32 (Broken pipe) \n")) << err;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGPIPE);
      EXPECT_EQ(err.find("* Error"), std::string::npos);
    }
  }
}

// Results larger than the room left: on a small filesystem when one can be
// mounted here, and under a file size limit. The earlier -o file stays.
TEST(Results, ResultsLargerThanTheRoomLeft) {
  const std::vector<std::string> arguments = {"-d", "1", "-E", "1e5", data_directory() + "/lambda.fa"};
  {
    SCOPED_TRACE("file size limit");
    ScratchDirectory scratch;
    write_file(scratch.path() + "/hits.txt", "earlier results\n");
    const std::string err_path = scratch.path() + "/stderr";
    pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {65536, 65536};
      setrlimit(RLIMIT_FSIZE, &limit);
      if (chdir(scratch.path().c_str()) != 0 || !std::freopen(err_path.c_str(), "w", stderr)) _exit(127);
      std::vector<std::string> all = {MOXIL_BINARY, "-o", "hits.txt"};
      all.insert(all.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(MOXIL_BINARY, argv.data());
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = read_file(err_path);
    EXPECT_TRUE(ends_with(err, WRITE_ERROR + "\"hits.txt\": errno = 27 (File too large) \n")) << err;
    EXPECT_EQ(read_file(scratch.path() + "/hits.txt"), "earlier results\n");
    EXPECT_EQ(directory_listing(scratch.path()), (std::vector<std::string>{"hits.txt", "stderr"}));
  }
  ScratchDirectory scratch;
  const std::string small = scratch.path() + "/small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a 64 KB tmpfs here (" << std::strerror(errno) << ")";
  write_file(small + "/hits.txt", "earlier results\n");
  std::vector<std::string> with_output = {"-o", "hits.txt"};
  with_output.insert(with_output.end(), arguments.begin(), arguments.end());
  RunResult to_file = run_moxil(with_output, small);
  RunResult to_stdout = run_moxil_to(arguments, small, small + "/stdout.txt");
  std::string kept = read_file(small + "/hits.txt");
  std::vector<std::string> left = directory_listing(small);
  umount(small.c_str());
  EXPECT_EQ(to_file.status, 1);
  EXPECT_TRUE(ends_with(to_file.err, WRITE_ERROR + "\"hits.txt\": errno = 28 (No space left on device) \n"))
      << to_file.err;
  EXPECT_EQ(kept, "earlier results\n");
  EXPECT_EQ(to_stdout.status, 1);
  EXPECT_TRUE(ends_with(to_stdout.err, WRITE_ERROR + "standard output: errno = 28 (No space left on device) \n"))
      << to_stdout.err;
  EXPECT_EQ(left, (std::vector<std::string>{"hits.txt", "stdout.txt"}));
}

}  // namespace
