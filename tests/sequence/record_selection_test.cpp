// Record selection by numbers, ranges and first words of the deflines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequence/record_selection.h"

namespace {

// Deflines as written after the '>'.
char name0[] = " pig1";
char name1[] = "\tpig2 second";
char name2[] = "gi|9|ref|NC_1.1| Phage lambda, complete";
char name3[] = "pig10 a";
char name4[] = "12";
char* const NAMES[] = {name0, name1, name2, name3, name4};
constexpr int COUNT = 5;

TEST(RecordSelection, NumbersRangesAndNames) {
  struct Case {
    std::string spec;
    std::vector<int> records;
  };
  for (const Case& c : std::vector<Case>{
           {"1", {0}},
           {"5", {4}},
           {"2-4,1", {0, 1, 2, 3}},
           {"3,3,1-3", {0, 1, 2}},   // repeats once, in file order
           {"4-4", {3}},
           {"pig1", {0}},            // "> pig1": the leading blank is no part of the word
           {"pig10", {3}},           // not a prefix match of pig1
           {"gi|9|ref|NC_1.1|", {2}},
           {"pig2,1", {0, 1}},
       }) {
    SCOPED_TRACE(c.spec);
    std::vector<int> records;
    std::string error;
    ASSERT_TRUE(selectRecords(c.spec, COUNT, NAMES, &records, &error)) << error;
    EXPECT_EQ(records, c.records);
  }
}

TEST(RecordSelection, ItemsThatSelectNothingAreErrors) {
  struct Case {
    std::string spec, error;
  };
  const std::string range = " does not exist (records are numbered from 1 to 5)";
  for (const Case& c : std::vector<Case>{
           {"0", "record 0" + range},
           {"6", "record 6" + range},
           {"12", "record 12" + range},  // a number even where a record is named so
           {"3-6", "record 6" + range},
           {"99999999999999999999", "record 99999999999999999999" + range},
           {"4-2", "the range \"4-2\" ends before it starts"},
           {"pig", "no record is named \"pig\""},
           {"Phage", "no record is named \"Phage\""},  // only the first word names a record
           {"-3", "no record is named \"-3\""},
           {"", "an empty item"},
           {"1,", "an empty item"},
           {",1", "an empty item"},
       }) {
    SCOPED_TRACE(c.spec);
    std::vector<int> records;
    std::string error;
    EXPECT_FALSE(selectRecords(c.spec, COUNT, NAMES, &records, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
