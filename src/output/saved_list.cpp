/*
 * Turns a run's result list into text closed by a checksum, and reads it back only if it is intact
 * and fits the current run. Writing collects the whole text in one Writer and hands it to the
 * stream in a single call. Parsing starts at the end: it takes the closing line, verifies the
 * checksum, then sets the same Reader back to the top and walks the lines in the order they were
 * written. The read functions share the Reader's cursor and error string, so each must consume its
 * fields in exactly the order its write counterpart emits them.
 */
#include "output/saved_list.h"

#include <zlib.h>

#include <cerrno>
#include <cstdarg>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "core/fatal.h"
#include "core/tuple.h"

namespace {

const char* const MAGIC = "moxil-saved-list";

uint32_t crc_of(const char* bytes, size_t length) { return savedListChecksum(0, bytes, length); }

// Empty items are kept, so "a=1;;b=2" gives three items and an empty text gives one empty item.
// Positions in two split lists therefore stay comparable.
std::vector<std::string> split_items(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    size_t stop = text.find(';', start);
    items.push_back(text.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
    if (stop == std::string::npos) return items;
    start = stop + 1;
  }
}

// Floats travel as their bit pattern, so 1.0 is saved as 3f800000 and comes back bit for bit,
// where a decimal form could round it.
uint32_t float_bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float bits_float(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The text is built in memory so that its checksum can close it.
struct Writer {
  std::string text;
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Formats twice: the first pass only measures the length, the second writes into the grown string.
// The first pass uses up its argument list, so the second needs the copy made beforehand.
void Writer::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    const size_t old_size = text.size();
    // The extra byte takes the terminating NUL that vsnprintf writes; the second resize cuts it
    // off again so that it never enters the saved text.
    text.resize(old_size + static_cast<size_t>(length) + 1);
    std::vsnprintf(&text[old_size], static_cast<size_t>(length) + 1, format, again);
    text.resize(old_size + static_cast<size_t>(length));
  }
  va_end(again);
}

// Writes the counters, then the times, then the score classes, all on one line. read_strand relies
// on this order, since the numbers carry no labels.
void write_strand(Writer& w, char name, const SavedStrandCounts& s) {
  w.text += "strand ";
  w.text += name;
  for (int64_t v : s.counters) w.printf(" %" PRId64, v);
  for (int64_t v : s.cpu_us) w.printf(" %" PRId64, v);
  for (int64_t v : s.score_classes) w.printf(" %" PRId64, v);
  w.text += '\n';
}

int tuple_count(const MA* ma) {
  int n = 0;
  for (const tuple* t = ma->tuples; t != nullptr; t = t->next) n++;
  return n;
}

// The field order here is the file format, matched one to one by read_alignment. The tuple count
// goes before the tuples because the reader needs it to know how many triples follow.
void write_alignment(Writer& w, const MA* ma) {
  w.printf("ma %d %d %d %d %d %08" PRIx32 " %08" PRIx32, ma->left1, ma->left2, ma->right1,
           ma->right2, ma->score, float_bits(ma->entropy), float_bits(ma->mutual_info));
  w.printf(" %d %d %d", ma->mismatch_codon1[0], ma->mismatch_codon1[1], ma->mismatch_codon1[2]);
  w.printf(" %d %d %d %d %d %d %d", ma->transitions, ma->transversions, ma->gap_columns,
           ma->gap_bases1, ma->gap_bases2, ma->gap_opens1, ma->gap_opens2);
  w.printf(" %d %d %d", ma->mismatch_codon2[0], ma->mismatch_codon2[1], ma->mismatch_codon2[2]);
  w.printf(" %d %d %d %d", ma->chunk1, ma->chunk2, int{ma->reverse}, tuple_count(ma));
  for (const tuple* t = ma->tuples; t != nullptr; t = t->next)
    w.printf(" %d %d %d", t->pos, t->diag, t->size);
  w.text += '\n';
}

// ---- reading ----

// One line at a time, fields separated by single blanks.
struct Reader {
  // Held by reference, and the field pointers point into it, so the string must outlive the Reader
  // and stay unchanged while it is in use.
  const std::string& text;
  size_t pos = 0;     // start of the next line
  size_t end = 0;     // end of the text the lines are taken from
  // Between reads this points at the blank before the next field, or equals line_end when the line
  // is used up. Each field reader checks that blank first and restores this state on success.
  const char* field;  // next field of the current line
  const char* line_end;
  std::string* error;

  // Returns false so that a check can report and leave in one statement. A later call replaces the
  // message, which lets a caller turn "bad number" into something more specific.
  bool fail(const std::string& what) {
    *error = what;
    return false;
  }
  // Moves to the next line, which must begin with `key`.
  bool line(const char* key) {
    if (pos >= end) return fail(std::string("missing \"") + key + "\" line");
    size_t stop = text.find('\n', pos);
    // A line never reaches beyond `end`, even if its newline lies further on. In that case `pos`
    // ends up one past `end`, which is why the test above is >= and not ==.
    if (stop == std::string::npos || stop > end) stop = end;
    field = text.data() + pos;
    line_end = text.data() + stop;
    pos = stop + 1;
    size_t key_length = std::strlen(key);
    // The length is tested first so that memcmp stays inside the line. The character after the key
    // must be a blank or the line end, so a line starting with "listing" is not taken for "list".
    if (static_cast<size_t>(line_end - field) < key_length ||
        std::memcmp(field, key, key_length) != 0 ||
        (field + key_length < line_end && field[key_length] != ' '))
      return fail(std::string("expected a \"") + key + "\" line");
    field += key_length;
    return true;
  }
  bool next_is(const char* key) const {
    size_t key_length = std::strlen(key);
    return pos + key_length < end && text.compare(pos, key_length, key) == 0 &&
           text[pos + key_length] == ' ';
  }
  // The rest of the line after the key and its blank.
  bool rest(std::string* value) {
    // Blanks inside the value are kept. A key followed by one blank and nothing else gives an
    // empty string, while a key without the blank fails.
    if (field >= line_end || *field != ' ') return fail("empty field");
    value->assign(field + 1, line_end);
    field = line_end;
    return true;
  }
  bool number(int64_t* value, int64_t min, int64_t max) {
    if (field >= line_end || *field != ' ') return fail("missing number");
    field++;
    char* stop = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    long long v = std::strtoll(field, &stop, 10);
    // strtoll skips white space, newlines included, so with an empty last field it could pick up a
    // number from the next line. The comparison with line_end catches that. The final test refuses
    // trailing characters, as in "12x".
    if (stop == field || errno == ERANGE || stop > line_end || v < min || v > max ||
        (stop < line_end && *stop != ' '))
      return fail("bad number");
    field = stop;
    *value = v;
    return true;
  }
  // Reads in 64 bits and narrows afterwards, so `min` and `max` must lie within the range of int.
  bool number(int* value, int64_t min, int64_t max) {
    int64_t v = 0;
    if (!number(&v, min, max)) return false;
    *value = static_cast<int>(v);
    return true;
  }
  bool hex32(uint32_t* value) {
    // Nine characters are the blank and the eight digits that the writer pads to.
    if (line_end - field < 9 || *field != ' ') return fail("missing hex number");
    field++;
    char* stop = nullptr;
    unsigned long v = std::strtoul(field, &stop, 16);
    // Exactly eight characters must be consumed: "3f80" and "3f8000000" are both refused.
    if (stop != field + 8 || (stop < line_end && *stop != ' ')) return fail("bad hex number");
    field = stop;
    *value = static_cast<uint32_t>(v);
    return true;
  }
  bool word(char* value) {
    // The field must be a single character: " f 12" gives 'f' and leaves the cursor on the blank
    // before 12, while " fr" fails.
    if (line_end - field < 2 || field[0] != ' ' || (line_end - field > 2 && field[2] != ' '))
      return fail("bad word");
    *value = field[1];
    field += 2;
    return true;
  }
  bool done() { return field == line_end || fail("extra fields"); }
};

// The caller names the strand it expects, so swapped or repeated strand lines are refused instead
// of filling the wrong counts.
bool read_strand(Reader& r, char name, SavedStrandCounts* s) {
  char got = 0;
  if (!r.line("strand") || !r.word(&got)) return false;
  if (got != name) return r.fail("strands out of order");
  for (int64_t& v : s->counters)
    if (!r.number(&v, 0, INT64_MAX)) return false;
  for (int64_t& v : s->cpu_us)
    if (!r.number(&v, 0, INT64_MAX)) return false;
  for (int64_t& v : s->score_classes)
    if (!r.number(&v, 0, INT64_MAX)) return false;
  return r.done();
}

// Reads one alignment of record `record` and checks that it lies inside
// its two records, tuples included.
bool read_alignment(Reader& r, const SavedListCheck& b, int record, MA** result) {
  // Zeroed memory leaves the next pointer and the tuple list null, so the alignment can be linked
  // and walked even when reading stops halfway.
  MA* ma = static_cast<MA*>(std::calloc(1, sizeof(MA)));
  if (ma == nullptr) allocation_error("ma", "parseSavedList()");
  *result = ma;
  uint32_t entropy = 0, mutual_info = 0;
  int reverse = 0, tuples = 0;
  const int64_t big = INT32_MAX, small = INT32_MIN;
  if (!r.line("ma") || !r.number(&ma->left1, 0, big) || !r.number(&ma->left2, 0, big) ||
      !r.number(&ma->right1, 0, big) || !r.number(&ma->right2, 0, big) ||
      !r.number(&ma->score, small, big) || !r.hex32(&entropy) || !r.hex32(&mutual_info))
    return false;
  for (int& v : ma->mismatch_codon1)
    if (!r.number(&v, small, big)) return false;
  int* statistics[] = {&ma->transitions, &ma->transversions, &ma->gap_columns, &ma->gap_bases1,
                       &ma->gap_bases2,  &ma->gap_opens1,    &ma->gap_opens2};
  for (int* v : statistics)
    if (!r.number(v, small, big)) return false;
  for (int& v : ma->mismatch_codon2)
    if (!r.number(&v, small, big)) return false;
  // With equal limits, chunk1 must name the very record whose list is being read. chunk2 must be
  // in range before it indexes lengths2 below.
  if (!r.number(&ma->chunk1, record, record) || !r.number(&ma->chunk2, 0, b.records2 - 1) ||
      !r.number(&reverse, 0, 1) || !r.number(&tuples, 1, big))
    return r.fail("an alignment outside its records");
  ma->entropy = bits_float(entropy);
  ma->mutual_info = bits_float(mutual_info);
  ma->reverse = static_cast<int8_t>(reverse);
  const int L1 = b.lengths1[record], L2 = b.lengths2[ma->chunk2];
  if (ma->left1 > ma->right1 || ma->right1 > L1 || ma->left2 > ma->right2 || ma->right2 > L2)
    return r.fail("an alignment outside its records");
  // `link` is the pointer to fill next, first the head and then the last tuple's next, so tuples
  // keep their file order without a special case for the first.
  tuple** link = &ma->tuples;
  for (int k = 0; k < tuples; k++) {
    int pos = 0, diag = 0, size = 0;
    // pos is the end of the tuple in record 2, so a size of at most pos keeps its start from going
    // negative.
    if (!r.number(&pos, 0, L2) || !r.number(&diag, -int64_t{L1}, L2) || !r.number(&size, 0, pos))
      return r.fail("a tuple outside its records");
    // The diagonal is the position in record 2 minus that in record 1. With pos 50, diag -20 and
    // size 11 the tuple ends at 70 in record 1 and starts at 59. The sum is done in 64 bits
    // because pos - diag can reach L1 + L2.
    const int64_t start1 = int64_t{pos} - diag - size;
    if (start1 < 0 || start1 + size > L1) return r.fail("a tuple outside its records");
    *link = CreateTuple(pos, diag, size);
    link = &(*link)->next;
  }
  return r.done();
}

bool read_record_list(Reader& r, const SavedListCheck& b, int previous, SavedRecordList* list,
                      int64_t* alignments) {
  int count = 0;
  if (!r.line("list") || !r.number(&list->record, 0, b.records1 - 1) ||
      !r.number(&count, 0, INT32_MAX) || !r.done())
    return false;
  // Refuses repeated records as well as descending ones. The caller starts with -1, so record 0 is
  // accepted first.
  if (list->record <= previous) return r.fail("records out of order");
  for (int k = 0; k < count; k++) {
    MA* ma = nullptr;
    bool ok = read_alignment(r, b, list->record, &ma);
    // The alignment is linked before `ok` is tested, so even a half-read one stays reachable from
    // the list.
    if (list->last != nullptr)
      list->last->next = ma;
    else
      list->first = ma;
    list->last = ma;
    if (!ok) return false;
  }
  *alignments += count;
  return true;
}

}  // namespace

uint32_t savedListChecksum(uint32_t crc, const void* bytes, size_t length) {
  const Bytef* p = static_cast<const Bytef*>(bytes);
  uLong value = crc;
  // zlib takes the length as uInt: feed large blocks in pieces.
  while (length > 0) {
    // crc32 continues from the value passed in, so the pieces give the same result as one call. A
    // block of 2.5 GiB takes three rounds: 1, 1 and 0.5 GiB.
    const uInt piece = length > (1u << 30) ? (1u << 30) : static_cast<uInt>(length);
    value = crc32(value, p, piece);
    p += piece;
    length -= piece;
  }
  return static_cast<uint32_t>(value);
}

int classOverOutputLimit(const SavedStrandCounts counts[2], int threshold, int limit) {
  for (int i = 0; i < SAVED_SCORE_CLASSES; i++) {
    // Class i tops out at 2^i - 1. With threshold 40, classes 0 to 5 are skipped (class 5 ends at
    // 31) and class 6, ending at 63, is the first one tested. The shift is 64-bit because 2^31
    // does not fit in an int.
    if ((int64_t{1} << i) - 1 <= threshold) continue;
    if (counts[0].score_classes[i] > limit || counts[1].score_classes[i] > limit) return i;
  }
  return -1;
}

std::string firstOptionDifference(const std::string& ours, const std::string& theirs) {
  const std::vector<std::string> a = split_items(ours), b = split_items(theirs);
  auto key_of = [](const std::string& item) { return item.substr(0, item.find('=')); };
  auto value_of = [](const std::string& item) {
    const size_t equals = item.find('=');
    return equals == std::string::npos ? std::string("(none)") : item.substr(equals + 1);
  };
  for (size_t k = 0; k < a.size() || k < b.size(); k++) {
    const std::string x = k < a.size() ? a[k] : "", y = k < b.size() ? b[k] : "";
    if (x == y) continue;
    // Items are compared by position, and the key comes from our item unless our list has run out.
    // A side whose key differs there shows as "(none)": "w=5" against "w=5;x=1" gives "x: (none)
    // here, 1 in the list".
    const std::string key = key_of(x.empty() ? y : x);
    const std::string here = key_of(x) == key ? value_of(x) : "(none)";
    const std::string there = key_of(y) == key ? value_of(y) : "(none)";
    return key + ": " + here + " here, " + there + " in the list";
  }
  return "";
}

bool writeSavedList(FILE* out, const SavedList& list) {
  Writer w;
  w.printf("%s %d\n", MAGIC, SAVED_LIST_VERSION);
  // Both strings take up the rest of their line, so blanks are fine but a newline inside would end
  // the value early on reading.
  w.text += "inputs " + list.inputs + "\n";
  w.text += "options " + list.options + "\n";
  write_strand(w, 'f', list.strands[0]);
  write_strand(w, 'r', list.strands[1]);
  w.printf("realtime %" PRId64 "\n", list.real_time);
  int64_t alignments = 0;
  for (const SavedRecordList& record : list.records) {
    int count = 0;
    for (const MA* ma = record.first; ma != nullptr; ma = ma->next) count++;
    w.printf("list %d %d\n", record.record, count);
    for (const MA* ma = record.first; ma != nullptr; ma = ma->next) write_alignment(w, ma);
    alignments += count;
  }
  // Taken before the closing line is appended, as the checksum cannot cover itself.
  uint32_t crc = crc_of(w.text.data(), w.text.size());
  w.printf("end %" PRId64 " %08" PRIx32 "\n", alignments, crc);
  // fwrite may only fill the stream's buffer, so an error such as a full disk can first show up in
  // the flush.
  return std::fwrite(w.text.data(), 1, w.text.size(), out) == w.text.size() &&
         std::fflush(out) == 0;
}

bool parseSavedList(const std::string& text, const SavedListCheck& check, SavedList* list,
                    std::string* error) {
  // The version first: a later format may differ in everything after it.
  const size_t magic_length = std::strlen(MAGIC);
  if (text.compare(0, magic_length, MAGIC) != 0 || text.size() <= magic_length ||
      text[magic_length] != ' ') {
    *error = "is not a saved list";
    return false;
  }
  // A field without digits gives 0 and is refused as version 0.
  const long version = std::strtol(text.c_str() + magic_length + 1, nullptr, 10);
  if (version != SAVED_LIST_VERSION) {
    *error = "has format version " + std::to_string(version) + ", this moxil reads version " +
             std::to_string(SAVED_LIST_VERSION);
    return false;
  }
  // The closing line holds the alignment count and the checksum of the rest.
  if (text.empty() || text.back() != '\n') {
    *error = "is truncated (no closing line)";
    return false;
  }
  // Starts the search before the final newline, so it finds the newline that ends the line above.
  // The magic test has already ensured that the text is long enough for the subtraction.
  const size_t closing = text.rfind('\n', text.size() - 2);
  const size_t closing_start = closing == std::string::npos ? 0 : closing + 1;
  if (text.compare(closing_start, 4, "end ") != 0) {
    *error = "is truncated (no closing line)";
    return false;
  }
  Reader r{text, closing_start, text.size(), nullptr, nullptr, error};
  int64_t declared = 0;
  uint32_t crc = 0;
  if (!r.line("end") || !r.number(&declared, 0, INT64_MAX) || !r.hex32(&crc) || !r.done()) {
    *error = "is damaged (bad closing line)";
    return false;
  }
  // Checked before the lists are parsed, so accidental damage is reported as such and not as some
  // odd field error. The range checks further on are still needed, because an intact file can
  // describe other records.
  if (crc != crc_of(text.data(), closing_start)) {
    *error = "is damaged (checksum mismatch)";
    return false;
  }
  // Back to the top, with the closing line now outside the range so that it is not taken for
  // another list.
  r.pos = 0;
  r.end = closing_start;
  int version_field = 0;
  int64_t alignments = 0;
  bool ok = r.line(MAGIC) && r.number(&version_field, 0, INT32_MAX) && r.done() &&
            r.line("inputs") && r.rest(&list->inputs) && r.line("options") &&
            r.rest(&list->options);
  // Tested only when the lines could be read; otherwise control falls through to the damage
  // message at the end.
  if (ok && list->inputs != check.inputs) {
    *error = "was made from other input files";
    return false;
  }
  if (ok && list->options != check.options) {
    *error = "was made with other options (" + firstOptionDifference(check.options, list->options) + ")";
    return false;
  }
  ok = ok && read_strand(r, 'f', &list->strands[0]) && read_strand(r, 'r', &list->strands[1]) &&
       r.line("realtime") && r.number(&list->real_time, 0, INT64_MAX) && r.done();
  int previous = -1;
  // A list without records is valid: the loop does not run and the declared count must then be 0.
  while (ok && r.pos < r.end) {
    list->records.emplace_back();
    ok = read_record_list(r, check, previous, &list->records.back(), &alignments);
    previous = list->records.back().record;
  }
  if (ok && alignments != declared) ok = r.fail("alignment count mismatch");
  // Wraps whatever the Reader reported, for example "is damaged (records out of order)".
  if (!ok) *error = "is damaged (" + *error + ")";
  return ok;
}
