// Selection of first-file records by number ranges and names.
#pragma once

#include <string>
#include <vector>

// Reads SPEC, comma-separated items each a 1-based record number ("7"), an
// inclusive range ("1-100") or a record name (the first word of its defline,
// `deflines` holding them as written; a name selects every record it names,
// and an item of digits is a number). Fills `records` with the selected
// 0-based indexes, increasing and without repeats. On an error returns false
// with `error` naming the item.
bool selectRecords(const std::string& spec, int nbchunks, char* const* deflines,
                   std::vector<int>* records, std::string* error);
