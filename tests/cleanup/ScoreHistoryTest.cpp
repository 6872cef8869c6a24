/*
 * Writes, reloads and damages a scores.json in temporary homes to pin down how the history stores
 * its points. The helpers build the same points as JSON text on disk and as values, so what load
 * returns can be compared directly. Each test has its own folder, and data goes from append
 * through the file to load or to a plain read of the bytes. Append order, not date, decides which
 * points are dropped.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "cleanup/ScoreHistory.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono;
using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

TimePoint at(const char* iso) {
    return parseIsoDate(iso).value();
}

// The minute may be negative: -60 gives 08:00, an hour before the first of the other points.
ScoreHistory::Point point(int minute, std::int64_t score) {
    return {at("2025-03-01T09:00:00Z") + minutes(minute), score};
}

std::vector<ScoreHistory::Point> points(int count) {
    std::vector<ScoreHistory::Point> result;
    // Scores run from 0 to 100 and start over: point 100 scores 100, point 101 scores 0.
    for (int i = 0; i < count; ++i)
        result.push_back(point(i, i % 101));
    return result;
}

// Writes the file as a run of `count` appends would have left it.
void fill(const TempDir& folder, int count) {
    std::string json = "[";
    for (const auto& p : points(count)) {
        // More than the opening bracket means an element is already there, so each point but the
        // first gets a comma before it.
        if (json.size() > 1)
            json += ",";
        json += R"({"date":")" + formatIsoDate(p.date) + R"(","score":)" + std::to_string(p.score) + "}";
    }
    folder.write("scores.json", json + "]");
}

TEST(ScoreHistory, FirstAppendCreatesTheFolderAndAOneElementArray) {
    TempDir home;
    const ScoreHistory history(SupportDirectory::url(XdgHomes::under(home.str())), 500);
    EXPECT_TRUE(history.load().empty());
    EXPECT_FALSE(fs::exists(home.path() / ".local"));
    // The file keeps whole seconds, so the 750 milliseconds are gone from both the text and the
    // loaded point.
    ASSERT_TRUE(history.append({at("2025-03-01T09:30:00Z") + 750ms, 87}));
    EXPECT_EQ(readFile(home.path() / ".local/share/Sorvane/scores.json"),
              R"([{"date":"2025-03-01T09:30:00Z","score":87}])");
    EXPECT_EQ(history.load(), (std::vector<ScoreHistory::Point>{{at("2025-03-01T09:30:00Z"), 87}}));
}

TEST(ScoreHistory, KeepsTheMostRecentlyAppendedPointsInAppendOrder) {
    TempDir home;
    const ScoreHistory full(home.path(), 500);
    fill(home, 500);
    // 500 points and this one make 501, so the one at the front goes although the new one has the
    // earliest date.
    ASSERT_TRUE(full.append(point(-60, 42)));
    auto expected = points(500);
    expected.erase(expected.begin());
    expected.push_back(point(-60, 42)); // earlier than all others, still last
    EXPECT_EQ(full.load(), expected);

    TempDir other;
    fill(other, 5);
    const ScoreHistory narrowed(other.path(), 3);
    // The 5 points on disk and this one make 6, cut to the last 3: minutes 3, 4 and 99.
    ASSERT_TRUE(narrowed.append(point(99, 1)));
    EXPECT_EQ(narrowed.load(), (std::vector{point(3, 3), point(4, 4), point(99, 1)}));

    // A limit of zero or less keeps nothing, yet the append succeeds and leaves a valid empty
    // array.
    for (const std::int64_t limit : {0, -1}) {
        ASSERT_TRUE(ScoreHistory(other.path(), limit).append(point(0, 1)));
        EXPECT_EQ(readFile(other.path() / "scores.json"), "[]");
    }
}

TEST(ScoreHistory, ReadsLeniently) {
    // In the second row 10:00 at +01:00 is 09:00 UTC, 5.0 reads as 5 and the unknown key is passed
    // over. One bad element empties the whole result: the third row loses its good first point
    // too.
    const struct {
        const char* content;
        std::vector<ScoreHistory::Point> expected;
    } cases[] = {
        {"[]", {}},
        {R"([{"score":5.0,"date":"2025-03-01T10:00:00+01:00","note":"x"}])", {point(0, 5)}},
        {R"([{"date":"2025-03-01T09:00:00Z","score":5},{"date":"2025-03-01T09:01:00Z"}])", {}},
        {R"([{"date":"2025-03-01T09:00:00Z","score":"5"}])", {}},
        {R"([{"date":1740819600,"score":5}])", {}},
        {R"({"date":"2025-03-01T09:00:00Z","score":5})", {}},
        {R"([{"date":"2025-03-01T09:00:00Z","score":5})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        TempDir home;
        home.write("scores.json", c.content);
        EXPECT_EQ(ScoreHistory(home.path(), 500).load(), c.expected);
    }
}

TEST(ScoreHistory, DamagedFileIsKeptAsideBeforeTheNextAppend) {
    TempDir home;
    const ScoreHistory history(home.path(), 500);
    const std::string damaged =
        R"([{"date":"2025-03-01T09:00:00Z","score":80},{"date":"2025-03-01T09:01:00Z"}])";
    home.write("scores.json", damaged);
    ASSERT_TRUE(history.append(point(5, 90)));
    EXPECT_EQ(history.load(), std::vector{point(5, 90)});
    EXPECT_EQ(readFile(home.path() / "scores.json.bad"), damaged);

    // A valid file, even an empty array, is not damaged.
    home.write("scores.json", "[]");
    ASSERT_TRUE(history.append(point(6, 91)));
    // The first .bad file is still there from the step above, so a second copy would need another
    // name.
    EXPECT_FALSE(fs::exists(home.path() / "scores.json.bad.2"));
    EXPECT_EQ(history.load(), std::vector{point(6, 91)});
}

TEST(ScoreHistory, FolderFailureReachesTheCaller) {
    TempDir home;
    // A plain file stands where a parent of the history's folder has to be.
    home.file(".local/share");
    const auto result = ScoreHistory(SupportDirectory::url(XdgHomes::under(home.str())), 500).append(point(0, 1));
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FileSystemError>(result.error()).kind, FileSystemError::Kind::notADirectory);
}

} // namespace
} // namespace sorvane
