/*
 * Turns a linked list of alignments into a standalone SVG picture. The list is first converted to
 * segments counted in letters along both axes, then segments that look alike on the page are
 * merged and their number capped, and finally the picture is written layer by layer, back to
 * front. One Frame, computed once from the axis totals, maps letters to pixels for every layer, so
 * they line up. Running sums of the record sizes place each record on its axis, which is why
 * segments must be built from the same two axes that are later drawn. Names taken from the input
 * are escaped before they reach the output.
 */
#include "output/dotplot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <tuple>

#include "core/ma.h"
#include "core/fatal.h"
#include "output/forms.h"
#include "sequence/first_word.h"
#include "sequence/sequence_data.h"

namespace {

// Page layout, in pixels: margins around the plot area, whose longer side
// is LONG_SIDE and whose shorter side follows the length ratio down to SHORT_MIN.
constexpr double LEFT = 110;
// Room for the title at y = 28 and for the first axis's record labels, 6 pixels above the frame.
constexpr double TOP = 70;
// Room for the second axis's record labels, which start 6 pixels right of the frame; write_records
// derives their maximum length from this width.
constexpr double RIGHT = 130;
// Has to hold the tick labels, the axis caption and the legend. The legend starts 66 pixels below
// the frame and its last line lies 74 further down, at 140 of these 150.
constexpr double BOTTOM = 150;
constexpr double LONG_SIDE = 760;
// Once this minimum applies, a letter no longer has the same size in pixels on both axes.
constexpr double SHORT_MIN = 300;

// Identity shades: below 70 %, then one per 5 % up to 100 %.
constexpr int NB_SHADES = 7;
// Hues in degrees on the colour wheel: blue for the forward strand, red for the reverse.
constexpr double FORWARD_HUE = 215;
constexpr double REVERSE_HUE = 2;

// Holds one entry more than there are records, so record r spans offsets[r] to offsets[r + 1] and
// back() is the total: sizes 5 and 7 give 0, 5, 12. The sums are 64-bit because many int sizes
// together can exceed an int.
std::vector<int64_t> record_offsets(const PlotAxis& axis) {
  std::vector<int64_t> offsets(static_cast<size_t>(axis.nbrecords) + 1, 0);
  for (int r = 0; r < axis.nbrecords; r++) offsets[r + 1] = offsets[r] + axis.sizes[r];
  return offsets;
}

// An identity of 87.5 gives 1 + 3 = 4, the shade for 85 to 90. Exactly 100 would give 7 and is
// held at 6, sharing the top shade with 95. The negated test also sends a NaN to shade 0, before
// it could reach the cast to int.
int shade(double identity) {
  if (!(identity >= 70)) return 0;
  return std::min(NB_SHADES - 1, 1 + static_cast<int>((identity - 70) / 5));
}

// "#rrggbb" of a hue (degrees) at 75 % saturation, the lighter the lower the shade.
std::string colour(double hue, int level) {
  // Lightness falls in equal steps from 0.72 at level 0 to 0.22 at the top level.
  const double l = 0.72 - level * (0.50 / (NB_SHADES - 1));
  const double s = 0.75;
  // The usual HSL to RGB conversion: c is the distance between the strongest and weakest channel,
  // and x places the middle one between them.
  const double c = (1 - std::fabs(2 * l - 1)) * s;
  const double h = hue / 60;
  const double x = c * (1 - std::fabs(std::fmod(h, 2) - 1));
  double rgb[3] = {0, 0, 0};
  const int sector = static_cast<int>(h) % 6;
  // For each 60-degree sector, the channel (0 red, 1 green, 2 blue) that is strongest and the one
  // in the middle; the third stays 0. Hue 215 falls in sector 3: blue strongest, green in the
  // middle.
  const int big[6] = {0, 1, 1, 2, 2, 0};
  const int small[6] = {1, 0, 2, 1, 0, 2};
  rgb[big[sector]] = c;
  rgb[small[sector]] = x;
  char text[8];
  // Added to all three channels to reach the wanted lightness. The sums stay between 0 and 1, so
  // each channel fits two hex digits and the text fits its eight bytes.
  const double m = l - c / 2;
  std::snprintf(text, sizeof text, "#%02x%02x%02x",
                static_cast<unsigned>(std::lround((rgb[0] + m) * 255)),
                static_cast<unsigned>(std::lround((rgb[1] + m) * 255)),
                static_cast<unsigned>(std::lround((rgb[2] + m) * 255)));
  return text;
}

// Length of the UTF-8 sequence at s[i] that forms one character allowed in
// XML text, or 0.
size_t utf8_character(std::string_view s, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  // Among the control characters below 0x20 only the tab passes; a newline or carriage return
  // counts as not allowed here.
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' ? 1 : 0;
  size_t length;
  uint32_t code;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only codes past
  // 0x10FFFF, so neither range appears in these branches.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; k++) {
    const unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // The smallest code that needs each length, indexed by length. It rejects overlong forms: E0 80
  // 80 decodes to 0, which is below 0x800.
  const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF) return 0;
  // Surrogates and the codes FFFE and FFFF can be encoded in these bit patterns but are not XML
  // characters.
  if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
  return length;
}

// `s` as XML text of at most max_chars characters.
std::string xml_text(std::string_view s, int max_chars) {
  // One entry per visible character, so an escaped "&amp;" counts as one towards the limit and a
  // cut can't fall inside an entity or a multi-byte character.
  std::vector<std::string> characters;
  for (size_t i = 0; i < s.size();) {
    const size_t length = utf8_character(s, i);
    if (length == 0) {
      characters.emplace_back("?");
      // Only the offending byte is skipped, so decoding resumes at the very next one and a valid
      // character after it is kept.
      i++;
      continue;
    }
    std::string c(s.substr(i, length));
    if (c == "&") c = "&amp;";
    if (c == "<") c = "&lt;";
    if (c == ">") c = "&gt;";
    if (c == "\"") c = "&quot;";
    if (c == "'") c = "&apos;";
    characters.push_back(c);
    i += length;
  }
  // At least 1, so that limit - 1 below can't wrap around.
  const size_t limit = static_cast<size_t>(std::max(max_chars, 1));
  std::string text;
  if (characters.size() > limit) {
    // The ellipsis takes one of the allowed places: seven letters with a limit of 5 become four
    // letters and the ellipsis.
    characters.resize(limit - 1);
    characters.emplace_back("&#8230;");
  }
  for (const std::string& c : characters) text += c;
  return text;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where letters and pixels meet.
struct Frame {
  // The totals are divisors in px and py; make_frame keeps them at 1 or more.
  int64_t total_x;
  int64_t total_y;
  double width;
  double height;
  double px(double x) const { return LEFT + x * width / total_x; }
  // SVG's y grows downwards, so it is flipped here: letter 0 lies on the bottom edge and total_y
  // on the top edge.
  double py(double y) const { return TOP + height - y * height / total_y; }
};

// Totals of 2000 by 1000 give a plot of 760 by 380 pixels. Totals of 1000 by 4000 would give a
// width of 190, which is raised to 300.
Frame make_frame(int64_t total_x, int64_t total_y) {
  Frame f{std::max<int64_t>(total_x, 1), std::max<int64_t>(total_y, 1), LONG_SIDE, LONG_SIDE};
  const double ratio = static_cast<double>(f.total_x) / f.total_y;
  if (ratio > 1) f.height = std::max(SHORT_MIN, std::round(LONG_SIDE / ratio));
  if (ratio < 1) f.width = std::max(SHORT_MIN, std::round(LONG_SIDE * ratio));
  return f;
}

// The segments to draw: one per group of segments of the same strand whose
// ends fall on the same pixels (a segment shorter than a pixel counts by its
// middle), the one of highest identity standing for its group; then, beyond
// PLOT_MAX_SEGMENTS, the longest on the page.
struct Drawn {
  std::vector<PlotSegment> segments;
  bool capped = false;  // some were left out beyond the merging
};

// Merges by pixel first and cuts by length second, so that duplicates don't use up places under
// the cap. The returned order is the drawing order.
Drawn drawn_segments(const Frame& f, const std::vector<PlotSegment>& all) {
  using Key = std::tuple<long, long, long, long, bool>;
  std::map<Key, size_t> group;
  std::vector<PlotSegment> kept;
  for (const PlotSegment& s : all) {
    double x0 = f.px(s.x0), y0 = f.py(s.y0), x1 = f.px(s.x1), y1 = f.py(s.y1);
    // Only the key uses the middle; the segment kept for the group retains its own coordinates.
    if (std::fabs(x1 - x0) < 1 && std::fabs(y1 - y0) < 1) {
      x0 = x1 = (x0 + x1) / 2;
      y0 = y1 = (y0 + y1) / 2;
    }
    const Key key{std::lround(x0), std::lround(y0), std::lround(x1), std::lround(y1), s.reverse};
    // The value offered is the index the segment will have if it is pushed. If the key exists, the
    // stored index is returned and the better segment replaces the old one in place. The indices
    // hold only as long as kept isn't reordered, so sorting waits until the loop is over.
    auto [at, added] = group.emplace(key, kept.size());
    if (added)
      kept.push_back(s);
    else if (s.identity > kept[at->second].identity)
      kept[at->second] = s;
  }
  const bool capped = kept.size() > static_cast<size_t>(PLOT_MAX_SEGMENTS);
  if (capped) {
    // Measured in pixels rather than letters, because the two axes can have different scales.
    auto length = [&f](const PlotSegment& s) {
      return std::hypot(f.px(s.x1) - f.px(s.x0), f.py(s.y1) - f.py(s.y0));
    };
    std::stable_sort(kept.begin(), kept.end(), [&](const PlotSegment& a, const PlotSegment& b) {
      const double la = length(a), lb = length(b);
      return la != lb ? la > lb : a.identity > b.identity;
    });
    // Segments of equal length are ordered by identity, so the less similar ones are cut first.
    kept.resize(PLOT_MAX_SEGMENTS);
  }
  // Lighter shades first, so that the closest similarities are drawn on top.
  std::stable_sort(kept.begin(), kept.end(), [](const PlotSegment& a, const PlotSegment& b) {
    // Sorting by shade and then strand also makes each combination one contiguous run, which
    // write_segments turns into a single group with one stroke colour.
    const int sa = shade(a.identity), sb = shade(b.identity);
    return sa != sb ? sa < sb : a.reverse < b.reverse;
  });
  return {kept, capped};
}

// Few segments are drawn wider, so that short ones stay visible as dots.
void write_segments(FILE* out, const Frame& f, const std::vector<PlotSegment>& drawn) {
  const double width = drawn.size() < 200 ? 3 : drawn.size() < 1000 ? 2 : 1.5;
  std::fprintf(out, "<g id=\"alignments\" fill=\"none\" stroke-width=\"%g\" "
               "stroke-linecap=\"round\">\n", width);
  // The outer loop has no step of its own: the inner one advances i past a whole run. It takes at
  // least one segment, since the first always matches its own shade and strand, so the loop ends.
  for (size_t i = 0; i < drawn.size();) {
    const int level = shade(drawn[i].identity);
    const bool reverse = drawn[i].reverse;
    std::fprintf(out, "<g class=\"%s\" stroke=\"%s\">\n", reverse ? "reverse" : "forward",
                 colour(reverse ? REVERSE_HUE : FORWARD_HUE, level).c_str());
    for (; i < drawn.size() && shade(drawn[i].identity) == level && drawn[i].reverse == reverse;
         i++) {
      const PlotSegment& s = drawn[i];
      std::fprintf(out, "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", f.px(s.x0),
                   f.py(s.y0), f.px(s.x1), f.py(s.y1));
    }
    std::fputs("</g>\n", out);
  }
  std::fputs("</g>\n", out);
}

// Record boundaries inside the frame (one path; boundaries closer than a
// pixel to the last one drawn are left out), and the record labels where
// there is room.
void write_records(FILE* out, const Frame& f, const PlotAxis& x, const PlotAxis& y) {
  const std::vector<int64_t> ox = record_offsets(x), oy = record_offsets(y);
  std::string path;
  char step[96];
  // Far left of the page, so the first boundary passes the distance test.
  double last = -1e9;
  // Starts at 1 because the outer edges of the first and last records are already drawn as the
  // frame.
  for (int r = 1; r < x.nbrecords; r++) {
    const double at = f.px(ox[r]);
    if (at - last < 1) continue;
    last = at;
    std::snprintf(step, sizeof step, "M%.2f %.2fV%.2f", at, TOP, TOP + f.height);
    path += step;
  }
  // Record positions on this axis move up the page as r grows, so pixel values fall and both the
  // start value and the distance test are reversed.
  last = 1e9;
  for (int r = 1; r < y.nbrecords; r++) {
    const double at = f.py(oy[r]);
    if (last - at < 1) continue;
    last = at;
    std::snprintf(step, sizeof step, "M%.2f %.2fH%.2f", LEFT, at, LEFT + f.width);
    path += step;
  }
  if (!path.empty())
    std::fprintf(out, "<path id=\"boundaries\" d=\"%s\" fill=\"none\" stroke=\"#a0a0a0\" "
                 "stroke-width=\"0.8\"/>\n", path.c_str());

  std::fputs("<g font-size=\"10\" fill=\"#404040\">\n", out);
  if (x.nbrecords > 1)
    for (int r = 0; r < x.nbrecords; r++) {
      const double span = f.px(ox[r + 1]) - f.px(ox[r]);
      // A record narrower than 20 pixels gets no label. Otherwise about 6.5 pixels are allowed per
      // character, so a record 65 pixels wide shows at most 10.
      if (span < 20) continue;
      const std::string label = plotLabel(x.names[r], static_cast<int>(span / 6.5));
      if (label.empty()) continue;
      std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n",
                   (f.px(ox[r]) + f.px(ox[r + 1])) / 2, TOP - 6, label.c_str());
    }
  if (y.nbrecords > 1)
    for (int r = 0; r < y.nbrecords; r++) {
      // Subtracted the other way round from the first axis, since py decreases; the result is the
      // record's height on the page.
      const double span = f.py(oy[r]) - f.py(oy[r + 1]);
      if (span < 11) continue;
      // These labels run into the right margin, so their length depends on it and not on the
      // record: (130 - 10) / 6.5 allows 18 characters.
      const std::string label = plotLabel(y.names[r], static_cast<int>((RIGHT - 10) / 6.5));
      if (label.empty()) continue;
      std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\">%s</text>\n",
                   LEFT + f.width + 6, (f.py(oy[r]) + f.py(oy[r + 1])) / 2, label.c_str());
    }
  std::fputs("</g>\n", out);
}

// Tick marks point outwards: "v6" draws down from the bottom edge and "h-6" left from the left
// edge. The frame is written last, so it covers the ends of whatever reaches it.
void write_axes(FILE* out, const Frame& f) {
  std::string marks;
  char step[96];
  const std::vector<PlotTick> tx = plotTicks(f.total_x), ty = plotTicks(f.total_y);
  for (const PlotTick& t : tx) {
    std::snprintf(step, sizeof step, "M%.2f %.2fv6", f.px(t.position), TOP + f.height);
    marks += step;
  }
  for (const PlotTick& t : ty) {
    std::snprintf(step, sizeof step, "M%.2f %.2fh-6", LEFT, f.py(t.position));
    marks += step;
  }
  std::fprintf(out, "<path id=\"ticks\" d=\"%s\" fill=\"none\" stroke=\"black\"/>\n",
               marks.c_str());
  std::fputs("<g font-size=\"11\">\n", out);
  for (const PlotTick& t : tx)
    std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n",
                 f.px(t.position), TOP + f.height + 20, t.label.c_str());
  for (const PlotTick& t : ty)
    std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\" dy=\"0.35em\" text-anchor=\"end\">%s</text>\n",
                 LEFT - 9, f.py(t.position), t.label.c_str());
  std::fputs("</g>\n", out);
  std::fprintf(out, "<rect id=\"frame\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" "
               "fill=\"none\" stroke=\"black\"/>\n", LEFT, TOP, f.width, f.height);
}

// "file" or, for a file of one record, "file: first word of its name".
std::string axis_caption(const PlotAxis& axis) {
  // Both parts are escaped here, so write_titles can print the caption as it is.
  std::string caption = xml_text(base_name(axis.file), 60);
  if (axis.nbrecords == 1) {
    const std::string name = plotLabel(axis.names[0], 40);
    if (!name.empty()) caption += ": " + name;
  }
  return caption;
}

std::string plot_title(const PlotAxis& x, const PlotAxis& y, bool self) {
  if (self) return xml_text(base_name(x.file), 60) + " against itself";
  // The multiplication sign is joined on after escaping; passed through xml_text, its ampersand
  // would be escaped and the reference shown literally.
  return xml_text(base_name(x.file), 60) + " &#215; " + xml_text(base_name(y.file), 60);
}

void write_titles(FILE* out, const Frame& f, const PlotAxis& x, const PlotAxis& y, bool self) {
  const double width = LEFT + f.width + RIGHT;
  const std::string title = plot_title(x, y, self);
  std::fprintf(out, "<text x=\"%.2f\" y=\"28\" font-size=\"16\" font-weight=\"bold\" "
               "text-anchor=\"middle\">%s</text>\n", width / 2, title.c_str());
  std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n",
               LEFT + f.width / 2, TOP + f.height + 42, axis_caption(x).c_str());
  // The origin is moved to the left margin first and the text then rotated about it, so the
  // caption reads upwards, centred on the plot's height.
  std::fprintf(out, "<text transform=\"translate(28 %.2f) rotate(-90)\" "
               "text-anchor=\"middle\">%s</text>\n", TOP + f.height / 2, axis_caption(y).c_str());
}

// Coordinates inside the group are relative to its translated origin, so the legend moves with the
// bottom of the frame.
void write_legend(FILE* out, const Frame& f, bool self, size_t plotted, size_t drawn,
                  bool capped) {
  const double top = TOP + f.height + 66;
  std::fprintf(out, "<g id=\"legend\" font-size=\"11\" transform=\"translate(%.2f %.2f)\">\n",
               LEFT, top);
  // The strand samples use the second darkest shade.
  std::fprintf(out, "<path d=\"M0 0h24\" stroke=\"%s\" stroke-width=\"3\"/>"
               "<text x=\"30\" y=\"0\" dy=\"0.35em\">forward strand</text>\n",
               colour(FORWARD_HUE, NB_SHADES - 2).c_str());
  std::fprintf(out, "<path d=\"M130 0h24\" stroke=\"%s\" stroke-width=\"3\"/>"
               "<text x=\"160\" y=\"0\" dy=\"0.35em\">reverse complement</text>\n",
               colour(REVERSE_HUE, NB_SHADES - 2).c_str());
  if (self)
    std::fputs("<path d=\"M290 0h24\" stroke=\"#b0b0b0\" stroke-width=\"3\"/>"
               "<text x=\"320\" y=\"0\" dy=\"0.35em\">each record against itself</text>\n", out);
  std::fputs("<text x=\"0\" y=\"30\" dy=\"0.35em\">% identity (darker: higher)</text>\n", out);
  // Lower bounds of the classes that shade() computes, already escaped for XML. A change to the
  // shades has to be made in both places.
  const char* const bounds[NB_SHADES] = {"&lt;70", "70", "75", "80", "85", "90", "95"};
  for (int level = 0; level < NB_SHADES; level++) {
    const double at = 160 + level * 34;
    std::fprintf(out, "<rect x=\"%.0f\" y=\"20\" width=\"30\" height=\"10\" fill=\"%s\"/>"
                 "<rect x=\"%.0f\" y=\"30\" width=\"30\" height=\"10\" fill=\"%s\"/>"
                 "<text x=\"%.0f\" y=\"54\" text-anchor=\"middle\">%s</text>\n",
                 at, colour(FORWARD_HUE, level).c_str(), at, colour(REVERSE_HUE, level).c_str(),
                 at + 15, bounds[level]);
  }
  std::string note = std::to_string(plotted) + (plotted == 1 ? " alignment" : " alignments");
  // plotted counts the segments before merging, so the note explains why fewer lines are visible.
  // When nothing was merged or cut it gives the count alone.
  if (drawn < plotted) {
    note += ", " + std::to_string(drawn) + " drawn (those on the same pixels merged";
    note += capped ? ", the shortest left out)" : ")";
  }
  std::fprintf(out, "<text x=\"0\" y=\"74\" dy=\"0.35em\">%s</text>\n", note.c_str());
  std::fputs("</g>\n", out);
}

}  // namespace

// The axis borrows the name and size arrays from data, which therefore has to outlive it. Without
// deflines the chunk names are used instead.
PlotAxis plotAxis(const SequenceData& data, const std::string& file) {
  PlotAxis axis;
  axis.file = file;
  axis.nbrecords = data.nbchunks;
  axis.names = data.chunkdefline != nullptr ? data.chunkdefline : data.chunkname;
  axis.sizes = data.chunksize;
  return axis;
}

// Walks the list until it ends or limit entries are taken, so a limit of 0 gives no segments. The
// chunk numbers of each alignment index the axes directly and must lie within their records.
std::vector<PlotSegment> plotSegments(const MA* head, int limit, const PlotAxis& x,
                                      const PlotAxis& y) {
  const std::vector<int64_t> ox = record_offsets(x), oy = record_offsets(y);
  std::vector<PlotSegment> segments;
  int taken = 0;
  for (const MA* ma = head; ma != nullptr && taken < limit; ma = ma->next, taken++) {
    const int64_t length1 = x.sizes[ma->chunk1];
    const int64_t start1 = ox[ma->chunk1];
    const int64_t start2 = oy[ma->chunk2];
    PlotSegment s;
    s.reverse = ma->reverse != 0;
    // Reverse-strand positions count from the record's end on the forward strand.
    s.x0 = start1 + (s.reverse ? length1 - ma->left1 : ma->left1);
    // In a record of 1000 letters, a reverse alignment from 100 to 300 runs from x = 900 to 700
    // while y rises, so it slopes the other way from a forward one.
    s.x1 = start1 + (s.reverse ? length1 - ma->right1 : ma->right1);
    s.y0 = start2 + ma->left2;
    s.y1 = start2 + ma->right2;
    s.identity =
        alignmentIdentity(ma, ma->right1 - ma->left1, ma->right2 - ma->left2);
    segments.push_back(s);
  }
  return segments;
}

// Picks the first of 1, 2, 5 or 10 times a power of ten that is at least a sixth of the axis. For
// 10000 letters that is 1667, so the step is 2000 and the labels run 0, 2 kb, up to 10 kb.
std::vector<PlotTick> plotTicks(int64_t total) {
  std::vector<PlotTick> ticks;
  const double raw = std::max<double>(static_cast<double>(total), 1) / 6;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  int64_t step = 1;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // Steps are whole letters: on very short axes the products fall below 1 and are raised to it,
    // which also keeps the tick loop moving.
    step = std::max<int64_t>(1, std::llround(m * magnitude));
    if (static_cast<double>(step) >= raw) break;
  }
  // The unit follows the axis length and not each position, so all labels share it: 500 on an axis
  // of 2000 reads 0.5 kb.
  const char* unit = total >= 1000000 ? "Mb" : total >= 1000 ? "kb" : "bp";
  const double scale = total >= 1000000 ? 1e6 : total >= 1000 ? 1e3 : 1;
  for (int64_t at = 0; at <= total; at += step) {
    char label[32];
    if (at == 0)
      std::snprintf(label, sizeof label, "0");
    else
      std::snprintf(label, sizeof label, "%g %s", static_cast<double>(at) / scale, unit);
    ticks.push_back({at, label});
  }
  // The loop yields a tick at 0 for any total from 0 up, so this applies only to a negative one.
  if (ticks.empty()) ticks.push_back({0, "0"});
  return ticks;
}

// A null defline is treated as empty and gives an empty label, which the callers test for and
// leave out.
std::string plotLabel(const char* defline, int max_chars) {
  return xml_text(first_word(defline != nullptr ? defline : ""), max_chars);
}

// SVG paints in document order, so the order of the calls sets the layers: record boundaries and
// the grey diagonal lie under the alignments, and the ticks and frame over them.
void writeDotplot(FILE* out, const PlotAxis& x, const PlotAxis& y, bool self,
                  const std::vector<PlotSegment>& segments) {
  const std::vector<int64_t> ox = record_offsets(x), oy = record_offsets(y);
  const Frame f = make_frame(ox.back(), oy.back());
  const Drawn drawn = drawn_segments(f, segments);
  const double width = LEFT + f.width + RIGHT;
  const double height = TOP + f.height + BOTTOM;
  std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n", out);
  std::fprintf(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" "
               "baseProfile=\"full\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
               "font-family=\"sans-serif\" font-size=\"12\">\n", width, height, width, height);
  std::fprintf(out, "<title>%s</title>\n", plot_title(x, y, self).c_str());
  std::fprintf(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", width, height);
  write_titles(out, f, x, y, self);
  write_records(out, f, x, y);
  // With the same records on both axes, one line from corner to corner passes through every
  // record's own diagonal.
  if (self)
    std::fprintf(out, "<line id=\"self\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
                 "stroke=\"#b0b0b0\" stroke-width=\"1\"/>\n", f.px(0), f.py(0),
                 f.px(static_cast<double>(f.total_x)), f.py(static_cast<double>(f.total_y)));
  write_segments(out, f, drawn.segments);
  write_axes(out, f);
  write_legend(out, f, self, segments.size(), drawn.segments.size(), drawn.capped);
  std::fputs("</svg>\n", out);
}

void writeDotplotFile(FILE* file, const std::string& path, const PlotAxis& x, const PlotAxis& y,
                      bool self, const MA* head, int limit) {
  writeDotplot(file, x, y, self, plotSegments(head, limit, x, y));
  // The error flag has to be read before fclose, after which the stream can't be used. fclose
  // stands first in the test below so that it runs in either case, and it counts as well because
  // it flushes the last buffered output.
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed)
    fatal(EXIT_ERROR, "* Error : can't write the dot plot \"%s\" \n", path.c_str());
}
