/*
 * Turns a comma-separated specification into sorted, distinct record indexes. Each item is read as
 * a number or a range if its form allows, otherwise as a name, and its matches are appended to one
 * shared vector. Sorting and removing repeats at the end turns "3,1-3" into 0, 1, 2. The first bad
 * item stops the work, and the vector may then still hold indexes from earlier items.
 */
#include "sequence/record_selection.h"

#include <algorithm>
#include <cstdint>

#include "sequence/first_word.h"

namespace {

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

// A record number of the item; false when it is not a valid one.
bool record_number(const std::string& digits, int nbchunks, int64_t* number, std::string* error) {
  *number = 0;
  for (char c : digits) {
    *number = *number * 10 + (c - '0');
    // Stopping once past nbchunks keeps a long digit string from overflowing: with 10 records,
    // "99999" stops at 99.
    if (*number > nbchunks) break;
  }
  if (*number >= 1 && *number <= nbchunks) return true;
  *error = "record " + digits + " does not exist (records are numbered from 1 to " +
           std::to_string(nbchunks) + ")";
  return false;
}

bool select_item(const std::string& item, int nbchunks, char* const* deflines,
                 std::vector<int>* records, std::string* error) {
  if (item.empty()) {
    *error = "an empty item";
    return false;
  }
  // Only the first dash can split a range, and both sides must be digits. "chr-1", "5-" and
  // "1-2-3" are therefore looked up as names.
  const size_t dash = item.find('-');
  const bool is_range = dash != std::string::npos && all_digits(item.substr(0, dash)) &&
                        all_digits(item.substr(dash + 1));
  if (all_digits(item) || is_range) {
    int64_t from = 0, to = 0;
    if (!record_number(item.substr(0, is_range ? dash : item.size()), nbchunks, &from, error))
      return false;
    to = from;
    if (is_range && !record_number(item.substr(dash + 1), nbchunks, &to, error)) return false;
    if (to < from) {
      *error = "the range \"" + item + "\" ends before it starts";
      return false;
    }
    for (int64_t k = from; k <= to; k++) records->push_back(static_cast<int>(k - 1));
    return true;
  }
  // The vector may already hold matches of earlier items, so growth, not emptiness, shows whether
  // this name was found.
  const size_t before = records->size();
  for (int k = 0; k < nbchunks; k++)
    if (first_word(deflines[k]) == item) records->push_back(k);
  if (records->size() > before) return true;
  *error = "no record is named \"" + item + "\"";
  return false;
}

}  // namespace

bool selectRecords(const std::string& spec, int nbchunks, char* const* deflines,
                   std::vector<int>* records, std::string* error) {
  records->clear();
  size_t start = 0;
  while (true) {
    const size_t comma = spec.find(',', start);
    const std::string item =
        spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // An empty specification or a trailing comma, as in "7,", yields an empty item and fails here.
    if (!select_item(item, nbchunks, deflines, records, error)) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // std::unique drops only adjacent repeats, so the sort must come first.
  std::sort(records->begin(), records->end());
  records->erase(std::unique(records->begin(), records->end()), records->end());
  return true;
}
