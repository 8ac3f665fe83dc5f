/*
 * Checks the SVG dot plot from its helpers up to whole drawings: tick positions and labels, record
 * labels as XML text, then merging, capping and thinning of what is drawn. The drawing tests build
 * two axes, render them with a list of segments into a string and count or compare pieces of the
 * markup. Expected coordinates rest on the longer axis filling 760 pixels, with both axes sharing
 * that scale.
 */
#include "output/dotplot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Owns the strings and sizes that its PlotAxis points into. Build it in place and leave the
// vectors alone afterwards: a copy would still point into the original.
struct Axis {
  std::vector<std::string> names;
  std::vector<int> sizes;
  std::vector<const char*> pointers;
  PlotAxis axis;

  Axis(const std::string& file, std::vector<std::string> record_names, std::vector<int> lengths)
      : names(std::move(record_names)), sizes(std::move(lengths)) {
    // The pointer table is filled completely before its data() is stored below, since push_back
    // may move it.
    for (const std::string& n : names) pointers.push_back(n.c_str());
    axis.file = file;
    axis.nbrecords = static_cast<int>(sizes.size());
    axis.names = pointers.data();
    axis.sizes = sizes.data();
  }
};

// Returns the whole drawing as a string. The stream is closed before the buffer is read, which
// makes pointer and length final, and the text is copied before the buffer is freed.
std::string render(const PlotAxis& x, const PlotAxis& y, bool self,
                   const std::vector<PlotSegment>& segments) {
  char* buffer = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&buffer, &length);
  writeDotplot(out, x, y, self, segments);
  std::fclose(out);
  std::string text(buffer, length);
  std::free(buffer);
  return text;
}

// The search resumes one character after each hit, so overlapping occurrences would count
// separately.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The alignment group alone.
std::string alignments(const std::string& svg) {
  // Cuts from the start of the group up to the ticks path, which must follow it in the markup. The
  // result is empty if either marker is absent.
  const size_t begin = svg.find("<g id=\"alignments\"");
  const size_t end = svg.find("<path id=\"ticks\"");
  return begin == std::string::npos || end == std::string::npos ? ""
                                                                 : svg.substr(begin, end - begin);
}

// The diagonal of a self comparison opens with an id attribute instead, so it is not counted as an
// alignment.
const std::string SEGMENT = "<line x1=";

TEST(PlotTicks, RoundStepsInTheUnitOfTheAxisLength) {
  struct Case {
    int64_t total;
    std::string labels;
  };
  // The steps are 1, 2 or 5 times a power of ten, and the last tick stays at or below the length.
  // The unit follows the whole axis: at 999 the second tick is 200 bp, at 1000 the same position
  // reads 0.2 kb. A zero length still gives one tick.
  const Case cases[] = {
      {0, "0"},
      {1, "0|1 bp"},
      {500, "0|100 bp|200 bp|300 bp|400 bp|500 bp"},
      {999, "0|200 bp|400 bp|600 bp|800 bp"},
      {1000, "0|0.2 kb|0.4 kb|0.6 kb|0.8 kb|1 kb"},
      {9000, "0|2 kb|4 kb|6 kb|8 kb"},
      {48502, "0|10 kb|20 kb|30 kb|40 kb"},
      {1500000, "0|0.5 Mb|1 Mb|1.5 Mb"},
      {4938920, "0|1 Mb|2 Mb|3 Mb|4 Mb"},
  };
  for (const Case& c : cases) {
    std::string labels;
    // Starting at -1 lets the first tick, at 0, pass the strictly increasing check.
    int64_t previous = -1;
    for (const PlotTick& t : plotTicks(c.total)) {
      labels += (labels.empty() ? "" : "|") + t.label;
      EXPECT_GT(t.position, previous);
      EXPECT_LE(t.position, std::max<int64_t>(c.total, 0));
      previous = t.position;
    }
    EXPECT_EQ(labels, c.labels) << "total " << c.total;
  }
}

TEST(PlotLabel, FirstWordAsXmlText) {
  struct Case {
    const char* defline;
    int max_chars;
    std::string label;
  };
  // The limit counts characters of the visible label, with an entity or a multi-byte letter as one
  // and the ellipsis included: limit 5 keeps four letters plus the ellipsis, while 8 letters under
  // limit 8 stay whole. Each byte that is not valid UTF-8 becomes its own question mark. The split
  // literal stops the hex escape from taking the b as another digit.
  const Case cases[] = {
      {" pig1", 20, "pig1"},
      {"gi|1|ref|NC_008253.1| Escherichia coli", 40, "gi|1|ref|NC_008253.1|"},
      {"chr1\tassembled", 20, "chr1"},
      {"a&b<c>\"d'", 20, "a&amp;b&lt;c&gt;&quot;d&apos;"},
      {"abcdefgh", 8, "abcdefgh"},
      {"abcdefgh", 5, "abcd&#8230;"},
      {"a&bcdef", 3, "a&amp;&#8230;"},
      {"\xc3\xa9t\xc3\xa9", 3, "\xc3\xa9t\xc3\xa9"},  // UTF-8 kept, counted by character
      {"\xe9t\xe9", 10, "?t?"},                       // Latin-1 bytes
      {"\xc3", 10, "?"},                              // cut sequence
      {"\xc0\xaf", 10, "??"},                         // overlong form
      {"\xed\xa0\x80x", 10, "???x"},                  // surrogate
      {"a\x01" "b", 10, "a?b"},                       // control byte
      {"", 10, ""},
      {"   ", 10, ""},
      {nullptr, 10, ""},
  };
  // Streaming a null char pointer is undefined, so the message replaces it.
  for (const Case& c : cases)
    EXPECT_EQ(plotLabel(c.defline, c.max_chars), c.label)
        << (c.defline ? c.defline : "(none)") << " / " << c.max_chars;
}

TEST(Dotplot, NoAlignmentGivesTheFrameAndAxesAlone) {
  Axis x("dir/first.fa", {"one"}, {9000});
  Axis y("second.fa", {"a", "b"}, {1000, 3200});
  const std::string svg = render(x.axis, y.axis, false, {});
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // prefix test.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_EQ(count(svg, SEGMENT), 0);
  EXPECT_EQ(count(svg, "<rect id=\"frame\""), 1);
  EXPECT_EQ(count(svg, ">8 kb</text>"), 1);
  // The y axis is 1000 + 3200 = 4200 long, so it has a 4 kb tick but none at 8 kb.
  EXPECT_EQ(count(svg, ">4 kb</text>"), 2);  // both axes
  EXPECT_EQ(count(svg, "<title>first.fa &#215; second.fa</title>"), 1);
  EXPECT_EQ(count(svg, "<path id=\"boundaries\""), 1);
  EXPECT_EQ(count(svg, ">0 alignments<"), 1);
}

TEST(Dotplot, SegmentsOnTheSamePixelsMergeIntoTheOneOfHighestIdentity) {
  Axis x("x.fa", {"x"}, {5000000});
  Axis y("y.fa", {"y"}, {5000000});
  // At 5000000 / 760, about 6579 bases per pixel, the 1000 segments spread over some 1100 bases, a
  // sixth of a pixel.
  std::vector<PlotSegment> crowd;
  for (int i = 0; i < 1000; i++)
    crowd.push_back({1000000 + i, 2000000 + i, 1000100 + i, 2000100 + i, false, 60.0 + i % 40});
  // Index 39 is the first to reach identity 60 + 39 = 99.
  const PlotSegment best{1000000 + 39, 2000000 + 39, 1000100 + 39, 2000100 + 39, false, 99};
  const std::string merged = render(x.axis, y.axis, false, crowd);
  EXPECT_EQ(count(merged, SEGMENT), 1);
  // The groups are compared instead of the full drawings because the captions state different
  // totals.
  EXPECT_EQ(alignments(merged), alignments(render(x.axis, y.axis, false, {best})));
  EXPECT_EQ(count(merged, ">1000 alignments, 1 drawn (those on the same pixels merged)<"), 1);

  // The other strand on the same pixels stays a segment of its own.
  crowd.push_back({1000100, 2000000, 1000000, 2000100, true, 80});
  EXPECT_EQ(count(render(x.axis, y.axis, false, crowd), SEGMENT), 2);
}

TEST(Dotplot, ThousandsOfAlignmentsStayUnderTheCapKeepingTheLongest) {
  Axis x("x.fa", {"x"}, {5000000});
  Axis y("y.fa", {"y"}, {4000000});
  std::vector<PlotSegment> many;
  // A fixed seed and 32-bit wraparound give the same segments on every run. The low 8 bits are
  // dropped because they repeat quickly in such a generator.
  uint32_t state = 12345;
  auto next = [&state](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int64_t>((state >> 8) % range);
  };
  for (int i = 0; i < 50000; i++) {
    // The ranges keep each segment inside its axis: at most 4989999 + 5099 = 4995098 of 5000000 in
    // x, and 3995098 of 4000000 in y.
    const int64_t x0 = next(4990000), y0 = next(3990000), length = 100 + next(5000);
    const bool reverse = i % 3 == 0;
    many.push_back({reverse ? x0 + length : x0, y0, reverse ? x0 : x0 + length, y0 + length,
                    reverse, 60.0 + next(40)});
  }
  // Being last, it would be lost if the cap simply kept the first segments.
  many.push_back({0, 0, 4000000, 4000000, false, 88});  // the long one, last in the list
  const std::string svg = render(x.axis, y.axis, false, many);
  EXPECT_EQ(count(svg, SEGMENT), PLOT_MAX_SEGMENTS);
  // 4000000 bases take 4000000 * 760 / 5000000 = 608 pixels: x runs from 110 to 718, and y from
  // 678 up to 70, as SVG counts y downwards.
  EXPECT_EQ(count(svg, "<line x1=\"110.00\" y1=\"678.00\" x2=\"718.00\" y2=\"70.00\"/>"), 1);
  EXPECT_LT(svg.size(), 1000000u);
  EXPECT_EQ(count(svg, "50001 alignments, 3000 drawn (those on the same pixels merged, "
                       "the shortest left out)"), 1);
}

TEST(Dotplot, ManySmallRecordsKeepTheLabelsFew) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; i++) names.push_back("contig" + std::to_string(i));
  // 5000 records of 200 letters put between six and seven boundaries on each of the 760 pixels, so
  // boundaries must be thinned as well as labels.
  Axis x("draft.fa", names, std::vector<int>(5000, 200));
  const std::string svg = render(x.axis, x.axis, true, {});
  EXPECT_LT(count(svg, "<text"), 120);
  EXPECT_EQ(count(svg, "<path id=\"boundaries\""), 1);
  const size_t path = svg.find("<path id=\"boundaries\"");
  // Cut to this one element, so that a V or H elsewhere in the drawing is not counted as a path
  // command.
  const std::string boundaries = svg.substr(path, svg.find("/>", path) - path);
  EXPECT_LE(count(boundaries, "V"), 760);  // at most one per pixel column
  EXPECT_LE(count(boundaries, "H"), 760);
  EXPECT_EQ(count(svg, "<line id=\"self\""), 1);
  EXPECT_EQ(count(svg, "<title>draft.fa against itself</title>"), 1);
}

}  // namespace
