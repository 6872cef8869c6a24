/*
 * Checks that PropertyList survives a round trip through its XML and binary encodings, and that
 * malformed, too deeply nested or unsuitable input gives nullopt. One sample tree with many value
 * types feeds the round trip, accessor and file tests, so a change to it reaches all three.
 */
#include "scanning/PropertyList.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

// The values are picked to come back exactly: 0.25 has an exact binary form, the date falls on a
// whole second (00:01:30), and the data holds a zero byte and 255.
PropertyList sample() {
    return PropertyList(PropertyList::Dictionary{
        {"Label", "com.example.agent"},
        {"ProgramArguments", PropertyList::Array{"/usr/bin/tool", "--quiet"}},
        {"RunAtLoad", true},
        {"Count", std::int64_t{-3}},
        {"Ratio", 0.25},
        {"Stamp", PropertyList::Date(std::chrono::sys_days(std::chrono::year{2024} / 3 / 1) + 90s)},
        {"Blob", PropertyList::Data{0, 1, 255}},
        {"Nested", PropertyList::Dictionary{{"Empty", PropertyList::Array{}}}},
    });
}

TEST(PropertyListTest, BothEncodingsReadBackToTheSameTree) {
    const PropertyList original = sample();
    for (const std::string& bytes : {original.xml(), original.binary()}) {
        const auto parsed = PropertyList::parse(bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, original);
    }
    EXPECT_TRUE(original.binary().starts_with("bplist00"));
}

TEST(PropertyListTest, AccessorsTreatAWrongTypeAsAbsent) {
    const PropertyList list = sample();
    EXPECT_EQ(list.stringAt("Label"), "com.example.agent");
    EXPECT_EQ(list.stringAt("RunAtLoad"), std::nullopt);
    EXPECT_EQ(list.stringAt("Missing"), std::nullopt);
    EXPECT_EQ(list.booleanAt("RunAtLoad"), true);
    EXPECT_EQ(list.stringsAt("ProgramArguments"), (std::vector<std::string>{"/usr/bin/tool", "--quiet"}));
    // One element that is not a string makes the whole array absent, rather than being skipped.
    EXPECT_EQ(PropertyList(PropertyList::Dictionary{{"A", PropertyList::Array{"x", std::int64_t{1}}}})
                  .stringsAt("A"),
              std::nullopt);
    // A lookup in a list whose root is not a dictionary finds nothing.
    EXPECT_EQ(PropertyList("text").find("Label"), nullptr);
}

TEST(PropertyListTest, DatesCountFromTheFormatsReferenceDate) {
    const auto parsed = PropertyList::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>When</key><date>2001-01-01T00:00:10Z</date></dict></plist>)");
    ASSERT_TRUE(parsed);
    const auto* when = parsed->find("When");
    ASSERT_NE(when, nullptr);
    ASSERT_NE(when->date(), nullptr);
    // 2001-01-01 lies 978'307'200 seconds after the 1970 epoch, and the text adds 10.
    EXPECT_EQ(when->date()->time_since_epoch(), std::chrono::seconds(978'307'210));
}

TEST(PropertyListTest, RefusesWhatIsNoPropertyList) {
    // In turn: no bytes, plain text, a binary header with almost nothing behind it, and XML that
    // is never closed.
    for (const std::string_view bytes :
         {std::string_view(), std::string_view("not a plist"), std::string_view("bplist00\x01\x02"),
          std::string_view("<plist><dict>")}) {
        EXPECT_EQ(PropertyList::parse(bytes), std::nullopt) << bytes;
    }
}

TEST(PropertyListTest, RefusesNestingDeeperThanTheLimit) {
    PropertyList deep("leaf");
    // The bound is inclusive, so the leaf ends up inside maxDepth + 1 arrays.
    for (int i = 0; i <= PropertyList::maxDepth; ++i) deep = PropertyList(PropertyList::Array{deep});
    EXPECT_EQ(PropertyList::parse(deep.binary()), std::nullopt);
}

TEST(PropertyListTest, ReadsFilesButNeitherFifosNorFolders) {
    testing::TempDir dir;
    const std::string xml = dir.write("a.plist", sample().xml());
    const std::string binary = dir.write("b.plist", sample().binary());
    EXPECT_EQ(PropertyList::readFile(xml), sample());
    EXPECT_EQ(PropertyList::readFile(binary), sample());
    EXPECT_EQ(PropertyList::readFile(dir / "missing.plist"), std::nullopt);
    EXPECT_EQ(PropertyList::readFile(dir.str()), std::nullopt);
    const std::string fifo = dir / "fifo.plist";
    // Mode 0600 lets the owner read, so the refusal comes from the kind of file and not from its
    // permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(PropertyList::readFile(fifo), std::nullopt); // returns at once instead of waiting for a writer
}

} // namespace
} // namespace sorvane
