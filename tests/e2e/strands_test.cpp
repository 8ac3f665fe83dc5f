// The two strand workers run at the same time: what they find together is
// what each finds alone, for the self comparisons of one record and the
// comparisons of several records. (The thread-checking build runs this too.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

// Skips the first line and drops line ends, giving one unbroken string whose offsets can be used
// for cutting.
std::string dwv_letters() {
  std::string text = read_file(data_directory() + "/../../../examples/dwv.fa");
  std::string letters;
  for (size_t i = text.find('\n') + 1; i < text.size(); i++)
    if (text[i] != '\n' && text[i] != '\r') letters += text[i];
  return letters;
}

// Complements a reversed copy in place: AACG becomes GCAA, then CGTT. Characters other than
// capital A, C, G and T stay as they are.
std::string reverse_complement(const std::string& letters) {
  std::string reverse(letters.rbegin(), letters.rend());
  for (char& c : reverse) {
    switch (c) {
      case 'A': c = 'T'; break;
      case 'C': c = 'G'; break;
      case 'G': c = 'C'; break;
      case 'T': c = 'A'; break;
      default: break;
    }
  }
  return reverse;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// The result lines after the header line, sorted.
std::vector<std::string> result_lines(const std::string& out) {
  std::vector<std::string> lines;
  // start sits on the newline before the next line, which skips the header. A last line without a
  // newline gives end as npos; substr then clips to the text's end and the loop stops.
  size_t start = out.find('\n');
  while (start != std::string::npos && start + 1 < out.size()) {
    size_t end = out.find('\n', start + 1);
    lines.push_back(out.substr(start + 1, end - start - 1));
    start = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Counts lines where the strand is a whole column with a tab on both sides, so the letter inside a
// name does not count.
int count_strand(const std::vector<std::string>& lines, const std::string& strand) {
  int n = 0;
  for (const std::string& line : lines) n += line.find("\t" + strand + "\t") != std::string::npos;
  return n;
}

TEST(BothStrands, SameAlignmentsAsOneStrandAtATime) {
  ScratchDirectory scratch;
  const std::string dwv = dwv_letters();
  // One record with a direct repeat and an inverted repeat of its own parts.
  const std::string repeats = dwv.substr(0, 2500) + dwv.substr(3000, 800) + dwv.substr(600, 700) +
                              reverse_complement(dwv.substr(1500, 600)) + dwv.substr(4000, 900);
  // The record has 5500 letters. Those from 600 to 1299 return at 3300, and those from 1500 to
  // 2099 return reversed at 4000.
  write_text(scratch.path() + "/one.fa", ">repeats\n" + repeats + "\n");
  // r1 and r2 share 200 letters, 1800 to 1999. r3 is the reverse complement of 3000 to 5499, so it
  // meets r2 on the other strand.
  write_text(scratch.path() + "/three.fa", ">r1\n" + repeats.substr(0, 2000) + "\n>r2\n" +
                                               repeats.substr(1800, 2500) + "\n>r3\n" +
                                               reverse_complement(repeats.substr(3000)) + "\n");
  const std::vector<std::vector<std::string>> inputs = {
      {"one.fa"}, {"three.fa"}, {"three.fa", "@DATA@/../../../examples/vdv1.fa"}};
  for (const std::vector<std::string>& files : inputs) {
    for (const char* selected : {"0", "1"}) {
      SCOPED_TRACE(files[0] + " -S " + selected);
      auto run = [&](const char* strands) {
        std::vector<std::string> arguments = {"-d", "3", "-S", selected, "-r", strands};
        arguments.insert(arguments.end(), files.begin(), files.end());
        RunResult result = run_moxil(arguments, scratch.path());
        // EXPECT rather than ASSERT, which cannot be used in a lambda that returns a value.
        EXPECT_EQ(result.status, 0) << result.err;
        return result_lines(result.out);
      };
      std::vector<std::string> both = run("2");
      std::vector<std::string> each = run("0");
      std::vector<std::string> reverse = run("1");
      each.insert(each.end(), reverse.begin(), reverse.end());
      // Two sorted lists joined are not sorted. Duplicates stay, so an alignment lost or reported
      // twice fails the comparison.
      std::sort(each.begin(), each.end());
      EXPECT_EQ(both, each);
      // Both strands must contribute, or the equality above would say little.
      EXPECT_GT(count_strand(both, "f"), 0);
      EXPECT_GT(count_strand(both, "r"), 0);
    }
  }
}

}  // namespace
