#include "rules/multiplier_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/sjis.h"

namespace tarn {
namespace {

// The bucket node of a code, or nullptr.
const BucketNode* findNode(const MultiplierList& list, int bucket, std::string_view code) {
  for (const BucketNode& n : list.buckets[bucket])
    if (n.code == code) return &n;
  return nullptr;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MultiplierList, LoadsTheRealList) {
  if (!std::filesystem::exists(TARN_SHARED_DATA "/ACAG.DAT"))
    GTEST_SKIP() << "the full JARL list " TARN_SHARED_DATA "/ACAG.DAT is not here (optional test data)";
  MultiplierList list;
  const std::string bytes = fileBytes(TARN_SHARED_DATA "/ACAG.DAT");
  ASSERT_FALSE(bytes.empty());
  MultiplierLoadReport r = loadMultiplierList(list, bytes);
  EXPECT_EQ(list.multiplierCount, 1345);
  EXPECT_TRUE(r.endLineFound);
  EXPECT_EQ(r.linesWithoutBucket, 0);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], " 1345 AJA data read");
  EXPECT_FALSE(list.nonAja);
  EXPECT_EQ(list.table[0].name, "???");
  EXPECT_EQ(list.table[1346].name, "***");
  // The first entry is Sapporo's Chuo ward, prefecture 1.
  EXPECT_EQ(sjisToUtf8(list.table[1].name), "札幌市中央区");
  const BucketNode* ward = findNode(list, 1, "010101");
  ASSERT_NE(ward, nullptr);
  EXPECT_EQ(ward->index, 1);
  EXPECT_NE(findNode(list, 10, "100110"), nullptr);
  std::size_t linked = 0;
  for (const auto& b : list.buckets) linked += b.size();
  EXPECT_EQ(linked, 1345u);
}

TEST(MultiplierList, BucketsCodesAndEndLine) {
  MultiplierList list;
  MultiplierLoadReport r = parseMultiplierList(list,
      "contest list\r\n"
      "end of file line 2 is an entry\r\n"
      "101        Soya\r\n"
      "100110     Tokyo ward\r\n"
      "2004       A city with a name longer than twenty bytes\r\n"
      "1234567    Seven\r\n"
      "END OF FILE\r\n"
      "99001      No prefecture\r\n"
      "end of file\r\n"
      "2005       after the end\r\n");
  EXPECT_TRUE(r.endLineFound);
  EXPECT_EQ(list.multiplierCount, 7);   // line 2, 101, 100110, 2004, 1234567, END OF FILE, 99001
  EXPECT_EQ(r.linesWithoutBucket, 3);   // "end", "END", "99001" have no prefecture number
  EXPECT_EQ(findNode(list, 1, "101")->index, 2);
  EXPECT_EQ(findNode(list, 10, "100110")->index, 3);
  EXPECT_EQ(findNode(list, 20, "2004")->index, 4);
  EXPECT_EQ(list.table[4].name, "A city with a name l");
  const BucketNode* seven = findNode(list, 12, "123456");
  ASSERT_NE(seven, nullptr);
  EXPECT_TRUE(seven->longCode);
  EXPECT_EQ(list.table[5].name, "Seven");
  EXPECT_EQ(list.table[8].name, "***");
  EXPECT_FALSE(list.nonAja);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0], "    7 AJA data read");
  EXPECT_EQ(r.messages[1], "    3 lines without a prefecture number 1..50 can never match");
}

// The look-up's rule over the buckets: the first node of the bucket in file order with the code, long
// codes never; 0 when there is none.
int firstNodeOf(const MultiplierList& list, int bucket, std::string_view code) {
  for (const BucketNode& n : list.buckets[bucket])
    if (!n.longCode && n.code == code) return n.index;
  return 0;
}

TEST(MultiplierList, CodeIndexFindsTheFirstNodeOfItsBucket) {
  MultiplierList list;
  parseMultiplierList(list,
                      "list\n"
                      "1001       first\n"         // 1
                      "1001       listed again\n"  // 2: never found
                      "1234567    long\n"          // 3: cut to 123456, never matched
                      "123456     short\n"         // 4: the one 123456 finds
                      "101        Soya\n"          // 5: bucket 1
                      "10         ten\n"           // 6
                      "1001\n"                     // 7: again
                      "end of file\n");
  const struct {
    int bucket;
    const char* code;
    int entry;
  } cases[] = {{10, "1001", 1}, {12, "123456", 4}, {12, "1234567", 0}, {1, "101", 5}, {10, "101", 0},
               {10, "10", 6},   {11, "10", 0},     {10, "100", 0},     {10, "", 0},   {0, "1001", 0},
               {51, "1001", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(findBucketCode(list, c.bucket, c.code), c.entry) << c.bucket << " " << c.code;
    EXPECT_EQ(findBucketCode(list, c.bucket, c.code), c.bucket >= 1 && c.bucket <= 50 ? firstNodeOf(list, c.bucket, c.code) : 0);
  }
  // NON-AJA: every code in bucket 1, an empty line an entry with the empty code.
  parseMultiplierList(list, "NON-AJA\nABC\n\nABC        again\nend of file\n");
  EXPECT_EQ(findBucketCode(list, 1, "ABC"), 1);
  EXPECT_EQ(findBucketCode(list, 1, ""), 2);
  EXPECT_EQ(findBucketCode(list, 2, "ABC"), 0);
  // The open list has no codes.
  openMultiplierList(list);
  EXPECT_EQ(findBucketCode(list, 1, "ABC"), 0);
}

TEST(MultiplierList, CodeIndexAgreesWithTheBucketsOfTheRealList) {
  if (!std::filesystem::exists(TARN_SHARED_DATA "/ACAG.DAT"))
    GTEST_SKIP() << "the full JARL list " TARN_SHARED_DATA "/ACAG.DAT is not here (optional test data)";
  MultiplierList list;
  loadMultiplierList(list, fileBytes(TARN_SHARED_DATA "/ACAG.DAT"));
  int found = 0;
  for (int b = 1; b <= kPrefectureCount; ++b) {
    for (const BucketNode& n : list.buckets[b]) {
      // Each code, and the codes a digit or a letter longer or shorter, as the look-up may be asked.
      for (const std::string& code : {n.code, n.code + "0", n.code + "H", n.code.substr(0, n.code.size() - 1)}) {
        const int entry = findBucketCode(list, b, code);
        ASSERT_EQ(entry, firstNodeOf(list, b, code)) << b << " " << code;
        found += entry != 0 ? 1 : 0;
      }
    }
  }
  EXPECT_GE(found, 1345);
}

TEST(MultiplierList, NonAjaHeaderInLowerCase) {
  MultiplierList list;
  parseMultiplierList(list, "my non-aja list\nABC        Alpha\n4711       Beta\nend of file\n");
  EXPECT_TRUE(list.nonAja);
  EXPECT_TRUE(list.freeExchange);
  ASSERT_EQ(list.buckets[1].size(), 2u);
  EXPECT_EQ(list.buckets[1][0].code, "ABC");
  EXPECT_EQ(list.buckets[1][1].code, "4711");
  EXPECT_TRUE(list.buckets[47].empty());
}

TEST(MultiplierList, StopsAtTheTableLimitAndWithoutEndLine) {
  std::string text = "header\n";
  for (int i = 0; i < kMaxMultipliers + 11; ++i) text += std::to_string(100000 + i) + "\n";
  MultiplierList list;
  MultiplierLoadReport r = parseMultiplierList(list, text);
  EXPECT_EQ(list.multiplierCount, kMaxMultipliers);
  EXPECT_EQ(r.linesOverLimit, 11);
  EXPECT_FALSE(r.endLineFound);
  EXPECT_EQ(list.table[1500].name, "***");
  std::size_t linked = 0;
  for (const auto& b : list.buckets) linked += b.size();
  EXPECT_EQ(linked, static_cast<std::size_t>(kMaxMultipliers));
  ASSERT_EQ(r.messages.size(), 3u);
  EXPECT_EQ(r.messages[1], "   11 lines not taken: the list holds at most 1499 entries");
  EXPECT_EQ(r.messages[2], "No \"end of file\" line: the list ends at the end of the file");
}

TEST(MultiplierList, MessagesOpenListAndUtf8) {
  EXPECT_EQ(unreadableListMessage("ACAG.DAT"), "ACAG.DAT" + sjis(" が読めません"));
  EXPECT_EQ(unreadableListMessage("ACAG.DAT", "a folder, not a file"),
            "ACAG.DAT" + sjis(" が読めません") + " (a folder, not a file)");

  MultiplierList open;
  MultiplierLoadReport r = openMultiplierList(open);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(open.openList);
  EXPECT_TRUE(open.freeExchange);
  EXPECT_EQ(open.multiplierCount, 0);
  EXPECT_EQ(open.table[1].name, "***");

  MultiplierList utf;
  loadMultiplierList(utf, "header\n100110     千代田区\nend of file\n");
  EXPECT_EQ(utf.table[1].name, sjis("千代田区"));
}

TEST(MultiplierList, OpenListSortedInsertion) {
  MultiplierList list;
  openMultiplierList(list);
  EXPECT_EQ(findOrInsertOpenEntry(list, "20"), 1);
  EXPECT_EQ(findOrInsertOpenEntry(list, "10"), 1);
  EXPECT_EQ(findOrInsertOpenEntry(list, "30"), 3);
  EXPECT_EQ(findOrInsertOpenEntry(list, "20"), 2);
  ASSERT_EQ(list.multiplierCount, 3);
  EXPECT_EQ(list.table[1].name, "10");
  EXPECT_EQ(list.table[2].name, "20");
  EXPECT_EQ(list.table[3].name, "30");
  EXPECT_EQ(list.table[4].name, "***");
  // A worked flag moves with its entry.
  list.table[2].worked[3] = 1;
  EXPECT_EQ(findOrInsertOpenEntry(list, "1"), 1);   // prefix is smaller
  EXPECT_EQ(list.table[3].worked[3], 1);
  EXPECT_EQ(list.table[1].worked[3], 0);
}

TEST(MultiplierList, OpenListRefusesWhenFull) {
  MultiplierList list;
  openMultiplierList(list);
  for (int i = 0; i < kMaxMultipliers; ++i) ASSERT_GT(findOrInsertOpenEntry(list, std::to_string(10000 + i)), 0);
  EXPECT_EQ(findOrInsertOpenEntry(list, "99999"), 0);
  EXPECT_EQ(findOrInsertOpenEntry(list, "00000"), 0);
  EXPECT_EQ(list.entriesRefused, 2);
  EXPECT_EQ(list.multiplierCount, kMaxMultipliers);
  EXPECT_EQ(findOrInsertOpenEntry(list, "10005"), 6);   // known keys are still found
}

TEST(MultiplierList, ResetAndNames) {
  MultiplierList list;
  list.table[1500].worked[12] = 1;
  list.bandMultCount[4] = 3;
  list.prefWorked[2][10] = 1;
  list.variantWorked[9][64] = 1;
  resetMultiplierTables(list);
  EXPECT_EQ(list.table[1500].worked[12], 0);
  EXPECT_EQ(list.bandMultCount[4], 0u);
  EXPECT_EQ(list.prefWorked[2][10], 0);
  EXPECT_EQ(list.variantWorked[9][64], 0);
  EXPECT_EQ(prefectureName(10), sjis("東京都"));
  EXPECT_EQ(prefectureName(47), sjis("沖縄県"));
  EXPECT_EQ(prefectureName(48), "");
  EXPECT_EQ(prefectureName(0), "");
  EXPECT_EQ(prefectureEnglishName(16), "Gumma");
  EXPECT_EQ(subprefectureName(101), sjis("宗谷"));
  EXPECT_EQ(subprefectureName(114), sjis("渡島"));
  EXPECT_EQ(subprefectureName(115), "");
  EXPECT_EQ(prefectureDigits("01001"), 1);
  EXPECT_EQ(prefectureDigits("1 "), 0);
}

}  // namespace
}  // namespace tarn
