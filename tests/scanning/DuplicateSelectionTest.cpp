#include <gtest/gtest.h>

#include "scanning/DuplicateGroup.hpp"
#include "scanning/DuplicateSelection.hpp"

namespace sorvane {
namespace {

using Date = DuplicateSelection::Date;

Date at(int seconds) {
    return Date{std::chrono::seconds{seconds}};
}

TEST(DuplicateSelection, KeeperOrder) {
    struct Case {
        const char* a;
        std::optional<Date> aDate;
        const char* b;
        std::optional<Date> bDate;
        bool aFirst;
        bool bFirst;
    };
    const std::vector<Case> cases{
        // Outside Downloads and Desktop wins, even with a longer path.
        {"/h/Documents/a/long/path/movie.mov", at(9), "/h/Downloads/movie.mov", at(1), true, false},
        // Downloads and Desktop count alike: then the date decides.
        {"/h/Desktop/x.mov", at(5), "/h/Download/x.mov", at(5), false, true},
        {"/h/Desktop/xyz.mov", at(5), "/h/Downloads/x.mov", at(1), false, true},
        {"/h/Desktop/xyz.mov", at(5), "/h/Downloads/x.mov", at(9), true, false},
        // An undated file comes after a dated one.
        {"/h/Desktop/xyz.mov", std::nullopt, "/h/Downloads/x.mov", at(9), false, true},
        {"/h/a", std::nullopt, "/h/b", std::nullopt, false, false},
        // Shorter paths first, whatever the dates; a folder named Downloads2 is not transient.
        {"/h/Downloads2/a", at(9), "/h/Documents/abc", at(1), true, false},
        // Length counts user-perceived characters: "é" written with a combining accent is one.
        {"/h/cafe\xcc\x81", at(9), "/h/cafe", at(1), false, true},
        {"/h/cafe\xcc\x81", at(1), "/h/cafe", at(9), true, false},
        {"/h/Downloads", at(9), "/h/Documents", at(1), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(DuplicateSelection::keeperFirst(c.a, c.aDate, c.b, c.bDate), c.aFirst);
        EXPECT_EQ(DuplicateSelection::keeperFirst(c.b, c.bDate, c.a, c.aDate), c.bFirst);
    }
}

TEST(DuplicateSelection, DefaultSelectionLeavesEveryKeeper) {
    const std::vector<DuplicateGroup> groups{
        {"h1", ByteCount{1}, {{"/a", {}}, {"/b", {}}, {"/c", {}}}},
        {"h2", ByteCount{1}, {{"/d", {}}}},
        {"h3", ByteCount{1}, {}},
    };
    std::vector<std::vector<DuplicateFile>> members;
    for (const auto& group : groups) members.push_back(group.files);
    EXPECT_EQ(DuplicateSelection::defaultSelection(members, [](const DuplicateFile& f) { return f.path; }),
              (std::set<std::string>{"/b", "/c"}));
}

TEST(DuplicateSelection, SelectedPathsNeverRemoveAWholeGroup) {
    const std::vector<std::vector<std::string>> groups{{"a", "b", "c"}, {"d", "e", "d"}};
    const auto identity = [](const std::string& s) { return s; };
    struct Case {
        std::set<std::string> selection;
        std::vector<std::string> removed;
    };
    const std::vector<Case> cases{
        {{"a", "b", "c"}, {"b", "c"}},
        {{"b", "c"}, {"b", "c"}},
        {{"a"}, {"a"}},
        {{}, {}},
        {{"d", "e"}, {"e"}}, // "d" named twice counts once
        {{"d"}, {"d"}},
        {{"zz", "c"}, {"c"}}, // outside every group: ignored
        {{"a", "b", "c", "d", "e"}, {"b", "c", "e"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateSelection::selectedPaths(groups, c.selection, identity), c.removed);
    }
}

} // namespace
} // namespace sorvane
