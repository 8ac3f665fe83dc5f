// --dotplot on the real binary: the picture shows exactly the printed
// alignments, leaves every other output as it was, stays small on a run with
// thousands of alignments, and is accepted by an XML parser and renderers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "output/dotplot.h"

namespace {

// The @DATA@ token is expanded by run_moxil, so these work only as its arguments; code that opens
// a fixture itself goes through data_directory().
const std::string THREE = "@DATA@/three.fa";  // dwv_a, vdv_a, dwv_b: 3000 letters each
const std::string PAIR = "@DATA@/pair.fa";    // vdv_tail (2000), dwv_rev (2200)

// End points in SVG units, where y grows downwards. The strand is kept here because a line element
// does not carry it, only the group around it.
struct Line {
  double x1, y1, x2, y2;
  bool reverse;
};

struct Frame {
  double x, y, width, height;
};

// Finds the plot area by its id, with the attributes in exactly this order. Without a match the
// frame is all zeros, which the tests detect by a width that is not above 0.
Frame frame_of(const std::string& svg) {
  std::smatch m;
  const std::regex frame(
      "<rect id=\"frame\" x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" "
      "height=\"([0-9.]+)\"");
  if (!std::regex_search(svg, m, frame)) return {0, 0, 0, 0};
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// The alignment segments with the strand of their group.
std::vector<Line> segments_of(const std::string& svg) {
  std::vector<Line> lines;
  // One pattern for both a group opening and a line, so that a single pass in document order gives
  // each line the strand of the last group opened before it. A line element with further
  // attributes after y2 does not match and is not counted.
  const std::regex item(
      "<g class=\"(forward|reverse)\"|<line x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" "
      "x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"/>");
  bool reverse = false;
  for (std::sregex_iterator it(svg.begin(), svg.end(), item), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (m[1].matched)
      reverse = m[1] == "reverse";
    else
      lines.push_back({std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5]),
                       reverse});
  }
  return lines;
}

// Splits at tabs and skips empty lines and those starting with '#'. Two tabs in a row give an
// empty field, but a tab at the end of a line adds none: "a\t" is one field.
std::vector<std::vector<std::string>> table_rows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

bool have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(Dotplot, SegmentsAreTheAlignmentsOfTheLightTableAndOtherOutputStaysTheSame) {
  ScratchDirectory scratch;
  const RunResult light = run_moxil({"-d", "3", THREE, PAIR}, scratch.path());
  const RunResult plotted =
      run_moxil({"-d", "3", "--dotplot", "plot.svg", THREE, PAIR}, scratch.path());
  // The -d 2 table supplies the record names in its first two columns. Its rows are paired with
  // those of the -d 3 table by index, so both formats must print the alignments in the same order.
  const RunResult names = run_moxil({"-d", "2", THREE, PAIR}, scratch.path());
  ASSERT_EQ(light.status, 0);
  EXPECT_EQ(plotted.status, 0);
  EXPECT_EQ(plotted.out, light.out);
  EXPECT_EQ(mask_timing(plotted.err), mask_timing(light.err));

  // Records laid end to end: x 3 x 3000 letters, y 2000 + 2200.
  const std::map<std::string, double> x_start = {{"dwv_a", 0}, {"vdv_a", 3000}, {"dwv_b", 6000}};
  const std::map<std::string, double> y_start = {{"vdv_tail", 0}, {"dwv_rev", 2000}};
  const double total_x = 9000, total_y = 4200;

  const std::string svg = read_file(scratch.path() + "/plot.svg");
  const Frame f = frame_of(svg);
  ASSERT_GT(f.width, 0);
  std::vector<Line> drawn = segments_of(svg);
  const auto rows = table_rows(light.out);
  const auto named = table_rows(names.out);
  ASSERT_EQ(rows.size(), named.size());
  ASSERT_GE(rows.size(), 10u);
  EXPECT_EQ(drawn.size(), rows.size());

  bool strands[2] = {false, false};
  std::set<std::string> records;
  for (size_t i = 0; i < rows.size(); i++) {
    const auto& r = rows[i];
    const bool reverse = r[6] == "r";
    strands[reverse] = true;
    records.insert(named[i][0]);
    records.insert(named[i][1]);
    const double x0 = x_start.at(named[i][0]), y0 = y_start.at(named[i][1]);
    // Table positions count from 1 with the end included, so only starts lose 1: 1 to 100 becomes
    // 0 to 100, a segment of length 100.
    const double q_start = std::stod(r[0]) - 1, q_end = std::stod(r[1]);
    // Example: position 1501 of vdv_a lies 3000 + 1500 = 4500 letters into the 9000, halfway
    // across the frame. Heights are taken off the bottom edge because the second file's axis runs
    // upwards.
    const double s_start = std::stod(r[2]) - 1, s_end = std::stod(r[3]);
    // From the alignment's start to its end: down the first record on the reverse strand.
    const Line want{f.x + (x0 + (reverse ? q_end : q_start)) * f.width / total_x,
                    f.y + f.height - (y0 + s_start) * f.height / total_y,
                    f.x + (x0 + (reverse ? q_start : q_end)) * f.width / total_x,
                    f.y + f.height - (y0 + s_end) * f.height / total_y, reverse};
    // A coordinate rounded to two decimals is off by at most 0.005, which this tolerance admits.
    auto same = [&want](const Line& l) {
      return l.reverse == want.reverse && std::fabs(l.x1 - want.x1) < 0.006 &&
             std::fabs(l.y1 - want.y1) < 0.006 && std::fabs(l.x2 - want.x2) < 0.006 &&
             std::fabs(l.y2 - want.y2) < 0.006;
    };
    auto found = std::find_if(drawn.begin(), drawn.end(), same);
    // This has to stop the test on failure, since erasing the end iterator below would be
    // undefined.
    ASSERT_NE(found, drawn.end()) << "light table line " << i + 1;
    // Removing each match makes the pairing one to one: two equal table rows need two segments.
    // With the equal sizes checked above, no extra segment can go unnoticed.
    drawn.erase(found);
  }
  // Both strands must occur, or one of the two orientations above would go untested.
  EXPECT_TRUE(strands[0] && strands[1]);
  EXPECT_GE(records.size(), 4u);
  for (const char* name : {"dwv_a", "vdv_a", "dwv_b", "vdv_tail", "dwv_rev"})
    EXPECT_NE(svg.find(std::string(">") + name + "</text>"), std::string::npos) << name;
  EXPECT_NE(svg.find("<title>three.fa &#215; pair.fa</title>"), std::string::npos);
}

// A random genome carrying 150 copies of one element, about 5 % diverged,
// half of them reverse complemented, at irregular distances.
std::string repeat_genome() {
  // A fixed seed and a generator of its own, with unsigned arithmetic wrapping at 32 bits, give
  // the same genome on every run and platform.
  uint32_t state = 2026;
  auto next = [&state](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped.
    return (state >> 8) % range;
  };
  const char* letters = "ACGT";
  std::string element;
  for (int i = 0; i < 300; i++) element += letters[next(4)];
  std::string genome;
  for (int copy = 0; copy < 150; copy++) {
    // The gap is drawn once, in the loop's initializer, and is 200 to 799 letters long.
    for (uint32_t i = 0, gap = 200 + next(600); i < gap; i++) genome += letters[next(4)];
    std::string c = element;
    // The new letter is drawn from all four and may equal the old one, so 5 % redrawn means about
    // 3.75 % changed in each copy.
    for (char& letter : c)
      if (next(100) < 5) letter = letters[next(4)];
    if (copy % 2) {
      std::string turned(c.rbegin(), c.rend());
      for (char& letter : turned)
        letter = letter == 'A' ? 'T' : letter == 'C' ? 'G' : letter == 'G' ? 'C' : 'A';
      c = turned;
    }
    genome += c;
  }
  std::string fasta = ">repeats\n";
  for (size_t at = 0; at < genome.size(); at += 70) fasta += genome.substr(at, 70) + "\n";
  return fasta;
}

TEST(Dotplot, ThousandsOfAlignmentsDrawAtMostTheCap) {
  ScratchDirectory scratch;
  FILE* file = std::fopen((scratch.path() + "/repeats.fa").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(repeat_genome().c_str(), file);
  std::fclose(file);
  // Without regrouping every pair of copies stays an alignment of its own.
  const RunResult run =
      run_moxil({"-d", "3", "-w", "0", "--dotplot", "plot.svg", "repeats.fa"}, scratch.path());
  ASSERT_EQ(run.status, 0);
  const size_t printed = table_rows(run.out).size();
  // 150 copies make 150 * 149 / 2 = 11175 pairs. The check makes sure that the cap really comes
  // into play.
  EXPECT_GT(printed, 2u * PLOT_MAX_SEGMENTS);
  const std::string svg = read_file(scratch.path() + "/plot.svg");
  EXPECT_EQ(segments_of(svg).size(), static_cast<size_t>(PLOT_MAX_SEGMENTS));
  EXPECT_LT(svg.size(), 1000000u);
  // The 3000 is written out here, so a change of PLOT_MAX_SEGMENTS has to be carried into this
  // text.
  EXPECT_NE(svg.find(">" + std::to_string(printed) + " alignments, 3000 drawn"),
            std::string::npos);
}

TEST(Dotplot, ThePictureHoldsThePrintedAlignmentsOnly) {
  struct Case {
    std::vector<std::string> arguments;
    size_t segments;
  };
  const Case cases[] = {
      {{"--dotplot", "plot.svg", "@DATA@/one.fa", PAIR}, 0},  // nothing found: the axes alone
      {{"-O", "1", "--dotplot", "plot.svg", THREE, PAIR}, 1},  // the output limit
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that a picture left by the one before cannot be read in
    // its place.
    ScratchDirectory scratch;
    const RunResult run = run_moxil(c.arguments, scratch.path());
    EXPECT_EQ(run.status, 0);
    const std::string svg = read_file(scratch.path() + "/plot.svg");
    EXPECT_EQ(segments_of(svg).size(), c.segments) << c.arguments[2];
    // A missing picture reads as an empty string, which would pass the check for 0 segments; the
    // frame and the ticks show that one was drawn.
    EXPECT_GT(frame_of(svg).width, 0) << c.arguments[2];
    EXPECT_NE(svg.find("<path id=\"ticks\""), std::string::npos) << c.arguments[2];
  }
}

// Record names and file names with markup characters and bytes that are not
// UTF-8 still give a well-formed picture that renders.
TEST(Dotplot, XmlParserAndRendererAcceptThePicture) {
  if (!have("xmllint") || !have("rsvg-convert"))
    GTEST_SKIP() << "xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) not installed";
  ScratchDirectory scratch;
  const std::string fixture = read_file(data_directory() + "/three.fa");
  std::string odd = fixture;
  // \xe9 without its continuation bytes is not valid UTF-8, and \x01 is a control character that
  // XML 1.0 does not allow even when escaped.
  odd = replace_once(odd, ">dwv_a", ">dwv<&>\"a\xe9\x01 first");
  odd = replace_once(odd, ">vdv_a", ">\xc3\xa9t\xc3\xa9 second");
  FILE* file = std::fopen((scratch.path() + "/a&b<c>.fa").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(odd.c_str(), file);
  std::fclose(file);
  const std::vector<std::vector<std::string>> runs = {
      {"--dotplot", "plot.svg", "a&b<c>.fa", PAIR},
      {"--dotplot", "plot.svg", "a&b<c>.fa"},
      {"--dotplot", "plot.svg", "@DATA@/one.fa", PAIR},
  };
  for (const auto& arguments : runs) {
    const RunResult run = run_moxil(arguments, scratch.path());
    EXPECT_EQ(run.status, 0);
    const std::string in = "'" + scratch.path() + "/plot.svg'";
    EXPECT_EQ(std::system(("xmllint --noout " + in + " 2>/dev/null").c_str()), 0)
        << arguments[arguments.size() - 1];
    EXPECT_EQ(std::system(("rsvg-convert -o '" + scratch.path() + "/plot.png' " + in +
                           " 2>/dev/null").c_str()),
              0);
    EXPECT_GT(read_file(scratch.path() + "/plot.png").size(), 1000u);
  }
  // Record labels: the first word of each defline, as text.
  run_moxil(runs[0], scratch.path());
  // The runs share one directory and overwrite plot.svg, so the first is repeated before its
  // labels are read.
  const std::string svg = read_file(scratch.path() + "/plot.svg");
  EXPECT_NE(svg.find(">dwv&lt;&amp;&gt;&quot;a?" "?</text>"), std::string::npos);
  EXPECT_NE(svg.find(">\xc3\xa9t\xc3\xa9</text>"), std::string::npos);
  EXPECT_EQ(svg.find("first"), std::string::npos);
}

}  // namespace
