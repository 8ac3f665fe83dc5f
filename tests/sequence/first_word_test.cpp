// Record names as the field's tools read them: the first word of the defline,
// and the deflines the reader keeps for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sequence/first_word.h"
#include "sequence/sequence_data.h"

namespace {

TEST(FirstWord, BlanksAroundAndInside) {
  struct Case {
    const char* defline;
    const char* word;
  } cases[] = {
      {"pig1", "pig1"},
      {" pig1", "pig1"},  // "> pig1"
      {"\t \tcat x", "cat"},
      {"gi|9626243|ref|NC_001416.1| Enterobacteria phage lambda", "gi|9626243|ref|NC_001416.1|"},
      {"chr_1\tdescription", "chr_1"},  // underscores are part of the word
      {"a b", "a"},
      {"", ""},
      {" \t ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(first_word(c.defline), c.word) << '"' << c.defline << '"';
}

std::string write_fixture(const std::string& content) {
  std::string path = testing::TempDir() + "moxil_first_word_XXXXXX";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
  return name.data();
}

// The reader keeps each defline with its blanks, beside the name it stores
// with blanks as '_', for the record that finally owns the name.
TEST(FirstWord, ReaderKeepsTheDeflines) {
  struct Case {
    std::string content;
    std::vector<std::string> names, deflines;  // "@file": the fixture's own path
  } cases[] = {
      {"> s1 first\tone\nAC\n>s2\r\nGT\n", {"_s1_first_one", "s2"}, {" s1 first\tone", "s2"}},
      {">gone away\n>kept one\nACGT\n", {"kept_one"}, {"kept one"}},
      {"ACGT\n", {"@file"}, {"@file"}},
  };
  for (const Case& c : cases) {
    std::string path = write_fixture(c.content);
    SequenceData d = CreateData(path.c_str());
    ASSERT_EQ(d.nbchunks, static_cast<int>(c.names.size())) << c.content;
    for (int k = 0; k < d.nbchunks; ++k) {
      EXPECT_EQ(d.chunkname[k], c.names[k] == "@file" ? path : c.names[k]);
      EXPECT_EQ(d.chunkdefline[k], c.deflines[k] == "@file" ? path : c.deflines[k]);
    }
    unlink(path.c_str());
  }
}

}  // namespace
