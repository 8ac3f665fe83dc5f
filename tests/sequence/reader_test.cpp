// The multi-FASTA reader over small fixture files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sequence/sequence_data.h"

namespace {

// A temporary file holding `content`; removed at the end of the scope.
struct FixtureFile {
  std::string path;
  explicit FixtureFile(const std::string& content) {
    std::string pattern = testing::TempDir() + "moxil_reader_XXXXXX";
    // mkstemp writes the chosen suffix over the X's in place, so it needs a writable,
    // NUL-terminated copy, and the final path is read back from that buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    EXPECT_GE(fd, 0);
    path = name.data();
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
  }
  ~FixtureFile() { unlink(path.c_str()); }
};

// The result of one read together with the stderr text it produced.
struct Loaded {
  SequenceData d;
  std::string warnings;
};

// Only the CreateData call runs under the capture, so the warnings can be compared as one exact
// text. Inputs that end the process go through read_file instead.
Loaded load(const std::string& path) {
  Loaded r;
  testing::internal::CaptureStderr();
  r.d = CreateData(path.c_str());
  r.warnings = testing::internal::GetCapturedStderr();
  return r;
}

// Takes the letters of record k by its own start and size, so a wrong offset shows up as wrong
// codes. They are widened to int to compare with the plain numbers of the tables.
std::vector<int> codes(const SequenceData& d, int k) {
  std::vector<int> out;
  for (int j = 0; j < d.chunksize[k]; ++j) out.push_back(d.data[d.chunkstart[k] + j]);
  return out;
}

struct Record {
  std::string name;  // "@file" stands for the fixture file's own name
  int start;
  std::vector<int> codes;
};

// size and the two counts cover letters that belong to no kept record as well. With "AC\n>x\nGGG"
// the only record has 3 letters, but size is 5 and A and C are each counted once.
struct ReaderCase {
  const char* label;
  std::string content;
  std::vector<Record> records;
  int size;
  std::vector<int> base_count;
  std::vector<std::pair<int, int>> trinucs;  // (index, count); every other count is 0
  std::string warning;                       // "@file" stands for the file name
};

// Each search starts again from the beginning of the text, so the path put in must not itself
// contain "@file".
std::string with_file(std::string text, const std::string& path) {
  for (size_t at; (at = text.find("@file")) != std::string::npos;) text.replace(at, 5, path);
  return text;
}

std::string invalid_x(int line, int column) {
  return "* Warning : file \"@file\" : invalid character 'X' (\"0x58\") on line " +
         std::to_string(line) + ", column " + std::to_string(column) +
         " (ignored and not reported anymore on this file)\n \n";
}

// A trinucleotide's index is 16 * first + 4 * second + third with A, C, G, T as 0 to 3, so ACG is
// 6, CGT is 27 and GGG is 32 + 8 + 2 = 42.
constexpr int ACG = 16 * 0 + 4 * 1 + 2, CGT = 16 * 1 + 4 * 2 + 3, GGG = 42;

TEST(CreateData, TableOfFiles) {
  const std::string long_name(2000, 'n');
  // Lowercase codes are the uppercase ones plus 16, yet both cases share a count, and U (7, or 23
  // in lowercase) counts as T. Trinucleotides run on over line ends, blanks, ignored bytes and N,
  // but stop at a header: "ACGT\r\nAXC" yields GTA and TAC, while "AC\n>x\nGGG" yields no ACG.
  const std::vector<ReaderCase> cases = {
      {"no header", "ACGT", {{"@file", 0, {0, 1, 2, 3}}}, 4, {1, 1, 1, 1}, {{ACG, 1}, {CGT, 1}}, ""},
      {"two records",
       ">s1 first\tone\nacgtn\n>s2\nAC",
       {{"s1_first_one", 0, {16, 17, 18, 19, 22}}, {"s2", 5, {0, 1}}},
       7,
       {2, 2, 1, 1},
       {{ACG, 1}, {CGT, 1}},
       ""},
      {"empty first record replaced", ">a\n>b\nACGT", {{"b", 0, {0, 1, 2, 3}}}, 4, {1, 1, 1, 1},
       {{ACG, 1}, {CGT, 1}}, ""},
      {"trailing empty record dropped", ">a\nACGT\n>b", {{"a", 0, {0, 1, 2, 3}}}, 4, {1, 1, 1, 1},
       {{ACG, 1}, {CGT, 1}}, ""},
      {"letters before the first header", "AC\n>x\nGGG", {{"x", 0, {2, 2, 2}}}, 5, {1, 1, 3, 0},
       {{GGG, 1}}, ""},
      {"only header without letters after it", "AC\n>x\n", {{"@file", 0, {0, 1}}}, 2, {1, 1, 0, 0},
       {}, ""},
      {"long header cut", ">" + long_name + "\nA", {{long_name.substr(0, 1024), 0, {0}}}, 1,
       {1, 0, 0, 0}, {}, ""},
      {"invalid byte reported once", ">r\nACXGT\nX", {{"r", 0, {0, 1, 2, 3}}}, 4, {1, 1, 1, 1},
       {{ACG, 1}, {CGT, 1}}, invalid_x(2, 3)},
      {"CR LF counts two line ends", "ACGT\r\nAXC", {{"@file", 0, {0, 1, 2, 3, 0, 1}}}, 6,
       {2, 2, 1, 1}, {{ACG, 1}, {CGT, 1}, {16 * 2 + 4 * 3 + 0, 1}, {16 * 3 + 4 * 0 + 1, 1}}, invalid_x(3, 2)},
      {"hexadecimal of a low and a high byte",
       std::string(">r\nA\x01") + "\xC3" + "C\x01",
       {{"r", 0, {0, 1}}}, 2, {1, 1, 0, 0}, {},
       "* Warning : file \"@file\" : invalid character '\x01' (\"0x 1\") on line 2, column 2 "
       "(ignored and not reported anymore on this file)\n \n"
       "* Warning : file \"@file\" : invalid character '\xC3' (\"0xC3\") on line 2, column 3 "
       "(ignored and not reported anymore on this file)\n \n"},
      {"ambiguity letter spanned", ">r\nANCG", {{"r", 0, {0, 6, 1, 2}}}, 4, {1, 1, 1, 0},
       {{ACG, 1}}, ""},
      {"colon and hash headers, blanks and U", ":one\nA C\tu\n#two\nUu",
       {{"one", 0, {0, 1, 23}}, {"two", 3, {7, 23}}}, 5, {1, 1, 0, 3},
       {{16 * 0 + 4 * 1 + 3, 1}}, ""},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.label);
    FixtureFile file(c.content);
    Loaded r = load(file.path);
    const SequenceData& d = r.d;
    EXPECT_EQ(r.warnings, with_file(c.warning, file.path));
    EXPECT_EQ(d.size, c.size);
    // This must stop the test on a mismatch, because the loop indexes c.records by the reader's
    // own record count.
    ASSERT_EQ(d.nbchunks, static_cast<int>(c.records.size()));
    for (int k = 0; k < d.nbchunks; ++k) {
      EXPECT_EQ(d.chunkname[k], with_file(c.records[k].name, file.path));
      EXPECT_EQ(d.chunkstart[k], c.records[k].start);
      EXPECT_EQ(codes(d, k), c.records[k].codes);
    }
    EXPECT_EQ(std::vector<int>(d.base_count, d.base_count + 4), c.base_count);
    // All 64 counts are compared, so a trinucleotide wrongly formed across a header fails the case
    // even though it is not listed.
    std::vector<int> expected_trinucs(64, 0);
    for (auto [index, count] : c.trinucs) expected_trinucs[index] = count;
    EXPECT_EQ(std::vector<int>(d.trinuc_count, d.trinuc_count + 64), expected_trinucs);
    // Bytes after the last record must be 0 up to and including data[size]. Usually that is just
    // the closing 0, but with "AC\n>x\nGGG" the record ends at 3 and size is 5, so bytes 3, 4 and
    // 5 are checked.
    int end = d.chunkstart[d.nbchunks - 1] + d.chunksize[d.nbchunks - 1];
    for (int j = end; j <= d.size; ++j) EXPECT_EQ(d.data[j], 0) << "byte " << j;
  }
}

TEST(CreateData, EachReadCountsItsOwnFileFromZero) {
  FixtureFile file("ACGA");
  // ACGA holds two A's, so counts carried over from the first read would give 4 here on the
  // second.
  for (int read = 0; read < 2; read++) {
    SequenceData d = CreateData(file.path.c_str());
    EXPECT_EQ(d.base_count[0], 2);
    EXPECT_EQ(d.trinuc_count[ACG], 1);
  }
}

// Names and records that straddle the read blocks come out as in a byte-wise read.
TEST(CreateData, RecordsAcrossBlockBoundaries) {
  // The '>' falls at offset 262141 and the name starts at 262142, so the 262144-byte mark (2^18)
  // comes after its first two letters.
  std::string content(262140, 'A');
  content += "\n>name_across\nCCCC";
  // Both the header and the sequence are longer than 2^18 bytes, so each one crosses a multiple of
  // that size wherever it starts. The name is still cut to 1024 characters.
  content += "\n>" + std::string(300000, 'x') + "\n" + std::string(600000, 'g');
  FixtureFile file(content);
  Loaded r = load(file.path);
  const SequenceData& d = r.d;
  EXPECT_EQ(r.warnings, "");
  // The leading A's count towards size although no record owns them; the first record still starts
  // at 0, and the 262140 bytes left over at the end are zero.
  EXPECT_EQ(d.size, 262140 + 4 + 600000);
  ASSERT_EQ(d.nbchunks, 2);
  EXPECT_STREQ(d.chunkname[0], "name_across");
  EXPECT_EQ(std::string(d.chunkname[1]), std::string(1024, 'x'));
  EXPECT_EQ(d.chunksize[0], 4);
  EXPECT_EQ(d.chunkstart[1], 4);
  EXPECT_EQ(d.chunksize[1], 600000);
  EXPECT_EQ(d.data[4 + 599999], 18);
  EXPECT_EQ(d.base_count[0], 262140);
  // A run of n equal letters holds n - 2 trinucleotides: 262140 A's give 262138, four C's give 2
  // and 600000 g's give 599998.
  EXPECT_EQ(d.trinuc_count[0], 262138);
  EXPECT_EQ(d.trinuc_count[21], 2);  // CCC
  EXPECT_EQ(d.trinuc_count[GGG], 599998);
  for (int j = 4 + 600000; j <= d.size; ++j) ASSERT_EQ(d.data[j], 0);
}

// Leaves stderr uncaptured, since EXPECT_EXIT itself matches what the child process writes there.
void read_file(const std::string& path) {
  SequenceData d = CreateData(path.c_str());
  (void)d;
}

// testing::Eq compares the child's whole stderr, so an extra warning before the error would fail
// these cases too.
TEST(CreateDataDeathTest, FatalInputs) {
  {
    // A '>' is accepted only as the first character of a line; the blank before it is column 1,
    // which puts the error at column 2.
    FixtureFile file("ACGT\n >x\nAC");
    EXPECT_EXIT(read_file(file.path), testing::ExitedWithCode(1),
                testing::Eq("* Error : file \"" + file.path +
                            "\" : invalid header char '>' on line 2, column 2\n"));
  }
  {
    FixtureFile file(" >x\n");
    EXPECT_EXIT(read_file(file.path), testing::ExitedWithCode(1),
                testing::Eq("* Error : file \"" + file.path +
                            "\" : invalid header char '>' on line 1, column 2\n"));
  }
  {
    // Text on a header line never counts as sequence, so a file with only headers and blanks is
    // reported like one of zero bytes.
    FixtureFile file(">a\n>b\r\n#c xx\n \t\n");
    EXPECT_EXIT(read_file(file.path), testing::ExitedWithCode(1),
                testing::Eq("* Error : empty file \"" + file.path + "\"\n"));
  }
  {
    FixtureFile file("");
    EXPECT_EXIT(read_file(file.path), testing::ExitedWithCode(1),
                testing::Eq("* Error : empty file \"" + file.path + "\"\n"));
  }
  // The directory is never created, so opening fails with errno 2 (ENOENT), and the long path must
  // appear uncut in the message.
  const std::string missing = testing::TempDir() + std::string(200, 'm') + "/missing.fa";
  EXPECT_EXIT(read_file(missing), testing::ExitedWithCode(1),
              testing::Eq("* Error : unable to open \"" + missing + "\": errno = 2 \n"));
}

}  // namespace
