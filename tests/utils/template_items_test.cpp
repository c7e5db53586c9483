// Template items and item tables: numbers read as atoi and atof read them and written in the C
// conventions under a German locale too, items without name or value, sections found and made
// by path, and a small table writing its sections in row order and applying them with refusals,
// unknown keys and missing sections.
#include "utils/kivrel/template_items.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <climits>
#include <clocale>
#include <string>

#include "utils/kivrel/template_item_table.h"

namespace {

TEST(TemplateItems, ReadsIntegersAsAtoiDoes) {
  const struct {
    const char* text;
    int want;
  } cases[] = {
      {"42", 42},        {"  -7", -7},     {"+12", 12},          {"300", 300}, {"12abc", 12}, {"abc", 0},
      {"", 0},           {"1.5", 1},       {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
      {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(TemplateItems::ToInt(c.text), c.want) << c.text;
}

TEST(TemplateItems, ReadsHexadecimalAfterThePrefix) {
  const struct {
    const char* text;
    std::uint32_t want;
  } cases[] = {
      {"0xFFFE0003", 0xFFFE0003}, {"0x0000abcd", 0xABCD}, {"0x", 0}, {"", 0}, {"7", 0},
      {"0xZZ", 0},                {"0x1FFFFFFFF", 0xFFFFFFFF}, {"##12", 0x12},
  };
  for (const auto& c : cases) EXPECT_EQ(TemplateItems::HexAfterPrefix(c.text), c.want) << c.text;
}

// A German desktop still writes "1.50" and reads "1.50" as one and a half.
TEST(TemplateItems, NumbersKeepTheDecimalPointUnderAGermanLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  const std::string written = TemplateItems::Float(1.5);
  const double read = TemplateItems::ToFloat("1.50");
  const double commaRead = TemplateItems::ToFloat("1,50");
  std::setlocale(LC_ALL, previous.c_str());
  if (!german) GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed: checked in the C locale only";
  EXPECT_EQ(written, "1.50");
  EXPECT_DOUBLE_EQ(read, 1.5);
  EXPECT_DOUBLE_EQ(commaRead, 1.0);
  EXPECT_EQ(TemplateItems::Float(-0.004), "-0.00");
  EXPECT_EQ(TemplateItems::Float(123456.789), "123456.79");
  EXPECT_DOUBLE_EQ(TemplateItems::ToFloat("  +2.25x"), 2.25);
  EXPECT_DOUBLE_EQ(TemplateItems::ToFloat("x"), 0);
}

TEST(TemplateItems, ItemsWithoutNameOrValueReadAsEmptyTexts) {
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.Parse("<template><private>"
                           "<item><name>a</name><value>1</value></item>"
                           "<item><value>2</value></item>"
                           "<item><name>c</name></item>"
                           "<item><name/><value/></item>"
                           "<other><name>x</name></other>"
                           "</private></template>"),
            tinyxml2::XML_SUCCESS);
  const TemplateItemList items = TemplateItems::Read(TemplateItems::FindInRoot(document, "private"));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].key, "a");
  EXPECT_EQ(items[0].value, "1");
  EXPECT_EQ(items[1].key, "");
  EXPECT_EQ(items[1].value, "2");
  EXPECT_EQ(items[2].value, "");
  EXPECT_EQ(items[3].key, "");
  EXPECT_TRUE(TemplateItems::Read(nullptr).empty());
  EXPECT_EQ(TemplateItems::FindInRoot(document, "private/nothing"), nullptr);
  EXPECT_EQ(TemplateItems::FindInRoot(document, "public/general"), nullptr);
}

// A small family: a page of three settings and a counter of what was applied.
struct Page {
  int number = 0;
  std::string name;
  bool policy = false;
  int applied = 0;
};

const TemplateItemTable<Page>& PageTable() {
  static const TemplateItemTable<Page> table({
      {"private", "name", nullptr, [](const Page& p) { return p.name; },
       [](Page& p, const std::string& v) { return p.name = v, ++p.applied, true; }},
      {"private", "device", nullptr, [](const Page&) { return std::string("GX"); }, nullptr},
      {"public/general", "number", nullptr, [](const Page& p) { return TemplateItems::Int(p.number); },
       [](Page& p, const std::string& v) {
         // Only 0 to 9 fit; the page keeps its value otherwise.
         const int n = TemplateItems::ToInt(v);
         if (n < 0 || n > 9) return false;
         p.number = n;
         return ++p.applied, true;
       }},
      {"public/policy", "must_bump", [](const Page& p) { return p.policy; }, [](const Page&) { return std::string("1"); },
       [](Page& p, const std::string&) { return ++p.applied, true; }},
      {"public/general", "read_only", nullptr, nullptr, [](Page& p, const std::string&) { return ++p.applied, true; }},
  });
  return table;
}

std::string Print(const tinyxml2::XMLDocument& document) {
  tinyxml2::XMLPrinter printer(nullptr, true);
  document.Print(&printer);
  return printer.CStr();
}

TEST(TemplateItemTable, WritesSectionsInRowOrderAndOnlyRowsWhoseConditionHolds) {
  Page page{7, "Ann", false, 0};
  tinyxml2::XMLDocument document;
  PageTable().Write(TemplateItems::NewDocument(document), page);
  EXPECT_EQ(Print(document),
            "<?xml version=\"1.0\"?><template><private><item><name>name</name><value>Ann</value></item>"
            "<item><name>device</name><value>GX</value></item></private><public><general><item><name>number</name>"
            "<value>7</value></item></general></public></template>");
  page.policy = true;
  tinyxml2::XMLDocument withPolicy;
  PageTable().Write(TemplateItems::NewDocument(withPolicy), page);
  EXPECT_NE(TemplateItems::FindInRoot(withPolicy, "public/policy"), nullptr);
}

TEST(TemplateItemTable, AppliesSectionsByTheirRules) {
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.Parse("<template><private>"
                           "<item><name>name</name><value>Bo</value></item>"
                           "<item><name>unknown</name><value>1</value></item>"
                           "<item><name>device</name><value>ignored</value></item>"
                           "</private><public><general>"
                           "<item><name>number</name><value>12</value></item>"
                           "<item><name>read_only</name><value>1</value></item>"
                           "</general><empty/></public></template>"),
            tinyxml2::XML_SUCCESS);
  Page page;
  const auto& table = PageTable();
  // Unknown keys are accepted, rows without a loader ignore their value.
  EXPECT_TRUE(table.ApplySection(document, {"private", 340}, page));
  EXPECT_EQ(page.name, "Bo");
  EXPECT_EQ(page.applied, 1);
  // The refused number ends the section before the next item.
  EXPECT_FALSE(table.ApplySection(document, {"public/general", 341}, page));
  EXPECT_EQ(page.number, 0);
  EXPECT_EQ(page.applied, 1);
  // Missing: passes only when optional; present without items: fails.
  EXPECT_TRUE(table.ApplySection(document, {"public/policy", 341, true}, page));
  EXPECT_FALSE(table.ApplySection(document, {"public/policy", 341, false}, page));
  EXPECT_FALSE(table.ApplySection(document, {"public/empty", 341, true}, page));
  // A key belongs to its section: "number" under private is unknown there.
  EXPECT_TRUE(table.ApplyItem("private", {"number", "3"}, page));
  EXPECT_EQ(page.number, 0);
  EXPECT_NE(table.FindAnywhere("number"), nullptr);
}

TEST(TemplateItems, SameInstrumentIdComparesAll32Bits) {
  const auto test = TemplateItems::SameInstrumentId(0x00040002, 296);
  EXPECT_EQ(test(0x00040002), 0);
  EXPECT_EQ(test(0x00050002), 296);  // equal low 16 bits
  EXPECT_EQ(test(0x00040003), 296);
}

}  // namespace
