// The dot plot: the run's alignments drawn as segments over the two files'
// records, written as an SVG 1.1 picture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct MA;
struct SequenceData;

// One axis: the records of one input file laid end to end.
struct PlotAxis {
  std::string file;                     // the file name as given
  int nbrecords = 0;
  const char* const* names = nullptr;   // deflines
  const int* sizes = nullptr;           // letters per record
};

PlotAxis plotAxis(const SequenceData& data, const std::string& file);

// One alignment on the plot, from its start to its end, in letters from the
// axes' origin. On the reverse strand x runs down while y runs up.
struct PlotSegment {
  int64_t x0;
  int64_t y0;
  int64_t x1;
  int64_t y1;
  bool reverse;
  double identity;  // percent
};

// The segments of the first `limit` alignments of the list at `head` (the
// alignments the result forms print).
std::vector<PlotSegment> plotSegments(const MA* head, int limit, const PlotAxis& x,
                                      const PlotAxis& y);

// At most this many segments are drawn: the segments that fall on the same
// pixels are merged first, then the shortest are left out.
constexpr int PLOT_MAX_SEGMENTS = 3000;

// Tick positions along an axis of `total` letters with their labels
// ("0", "2 kb", "1.5 Mb", ...).
struct PlotTick {
  int64_t position;
  std::string label;
};
std::vector<PlotTick> plotTicks(int64_t total);

// The text shown for a record: the first word of its defline, at most
// `max_chars` characters (the last replaced by an ellipsis when cut), with
// bytes that are not valid UTF-8 text shown as '?', escaped for XML.
std::string plotLabel(const char* defline, int max_chars);

// Writes the whole picture to `out`. `self`: one file compared with itself
// (each record's trivial diagonal is drawn in grey).
void writeDotplot(FILE* out, const PlotAxis& x, const PlotAxis& y, bool self,
                  const std::vector<PlotSegment>& segments);

// Writes the plot of the first `limit` alignments from `head` to `file`
// (opened for writing under the name `path`) and closes it; a write error
// ends the run.
void writeDotplotFile(FILE* file, const std::string& path, const PlotAxis& x, const PlotAxis& y,
                      bool self, const MA* head, int limit);
