/*
 * Checks the rules that pick large files by age, turn ticked paths into trash items, work out what
 * stays listed afterwards and choose a message for each move result. The rules are called on small
 * lists held in memory, with the current time passed in, so neither the disk nor the clock affects
 * a result. The helpers file and paths keep the tables short by filling in defaults and reducing
 * results to their paths.
 */
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cleanup/LargeFileRules.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
constexpr auto kDay = std::chrono::hours(24);

// A fixed moment keeps the day counts below exact on any run.
const Clock::time_point kNow =
    Clock::time_point{} + std::chrono::seconds(1'800'000'000);

// Without a last argument the file has no known date of last use, which the age rule treats as
// old.
LargeFile file(std::string path, std::int64_t size = 1,
               std::optional<Clock::time_point> lastUsed = std::nullopt) {
  return LargeFile{std::move(path), ByteCount{size}, lastUsed,
                   LargeFile::Kind::other};
}

std::vector<std::string> paths(const std::vector<LargeFile> &files) {
  std::vector<std::string> result;
  for (const auto &f : files)
    result.push_back(f.path);
  return result;
}

TEST(LargeFileRules, OlderThanCountsYearsOf365Days) {
  // Two years are 2 * 365 = 730 days, and a file must be older than that. So 731 days counts,
  // while 729 and exactly 730 do not. A file without a date counts as well.
  const std::vector<LargeFile> files = {
      file("/h/recent", 1, kNow - 1s),
      file("/h/731", 1, kNow - 731 * kDay),
      file("/h/729", 1, kNow - 729 * kDay),
      file("/h/never"),
      file("/h/exactly", 1, kNow - 730 * kDay),
  };
  // Zero or fewer years switches the filter off: the whole list comes back in order, including the
  // file used a second ago.
  EXPECT_EQ(LargeFileRules::olderThan(files, 0, kNow), files);
  EXPECT_EQ(LargeFileRules::olderThan(files, -1, kNow), files);
  EXPECT_EQ(paths(LargeFileRules::olderThan(files, 2, kNow)),
            (std::vector<std::string>{"/h/731", "/h/never"}));
}

TEST(LargeFileRules, TrashItemsFollowTheListAndCarryTheRoot) {
  const std::vector<LargeFile> files = {file("/h/a", 10), file("/h/b", 20),
                                        file("/h/c", 30)};
  // An empty selection gives no items, not the whole list.
  EXPECT_TRUE(LargeFileRules::trashItems(files, {}, "/h").empty());
  // The ticked paths are a set, so the order comes from the file list: a stands before c although
  // c was named first. The path "/h/gone" matches no file and is dropped.
  EXPECT_EQ(
      LargeFileRules::trashItems(files, {"/h/c", "/h/a", "/h/gone"}, "/h"),
      (std::vector<CleanupItem>{
          {"/h/a", "/h", ByteCount{10}, CleanupItem::Mode::trash},
          {"/h/c", "/h", ByteCount{30}, CleanupItem::Mode::trash}}));
  // The mover's order wins here, and a path that left the list gives nothing.
  EXPECT_EQ(LargeFileRules::trashItemsForPaths({"/h/c", "/h/gone", "/h/b"},
                                               files, "/h"),
            (std::vector<CleanupItem>{
                {"/h/c", "/h", ByteCount{30}, CleanupItem::Mode::trash},
                {"/h/b", "/h", ByteCount{20}, CleanupItem::Mode::trash}}));
}

TEST(LargeFileRules, RemainingFilesAfterTrashAndAfterMove) {
  // The arguments after the list are the ticked paths, the copied paths if this was a move, and
  // the paths the Trash skipped. A file leaves the list if it was ticked, was copied in the case
  // of a move, and was not skipped. In the move below only b meets all three: a was skipped, c was
  // not copied and d was not ticked.
  const std::vector<LargeFile> files = {file("/h/a"), file("/h/b"),
                                        file("/h/c"), file("/h/d")};
  // Plain trash: ticked a, b, c; b was skipped.
  EXPECT_EQ(paths(LargeFileRules::remainingFiles(
                files, {"/h/a", "/h/b", "/h/c"}, std::nullopt, {"/h/b"})),
            (std::vector<std::string>{"/h/b", "/h/d"}));
  // Move: a and b copied, c failed to copy; the Trash then skipped a.
  EXPECT_EQ(paths(LargeFileRules::remainingFiles(
                files, {"/h/a", "/h/b", "/h/c"},
                LargeFileRules::PathSet{"/h/a", "/h/b"}, {"/h/a"})),
            (std::vector<std::string>{"/h/a", "/h/c", "/h/d"}));
  // An empty set of copies differs from nullopt. It means a move in which nothing was copied, so
  // nothing may leave the list, whereas nullopt would drop a and b.
  EXPECT_EQ(LargeFileRules::remainingFiles(files, {"/h/a", "/h/b"},
                                           LargeFileRules::PathSet{}, {}),
            files);
}

TEST(LargeFileRules, MessageKeyTable) {
  // A successful move has no message, hence the optional key. Failures are told apart by their
  // text: "size mismatch" has a key of its own, and the other two texts share the copy key. The
  // key for a cancelled move has no "bigFiles." prefix.
  const std::vector<std::pair<MoveOutcome, std::optional<std::string>>> table =
      {
          {MoveOutcome::moved("/d/x"), std::nullopt},
          {MoveOutcome::skipped(MoveSkipReason::badDestination),
           "bigFiles.skip.badDestination"},
          {MoveOutcome::skipped(MoveSkipReason::sameFolder),
           "bigFiles.skip.sameFolder"},
          {MoveOutcome::skipped(MoveSkipReason::destinationInsideSource),
           "bigFiles.skip.destinationInsideSource"},
          {MoveOutcome::skipped(MoveSkipReason::notRegularFile),
           "bigFiles.skip.notRegularFile"},
          {MoveOutcome::skipped(MoveSkipReason::rejectedByValidator),
           "bigFiles.skip.rejectedByValidator"},
          {MoveOutcome::skipped(MoveSkipReason::deniedDestination),
           "bigFiles.skip.deniedDestination"},
          {MoveOutcome::skipped(MoveSkipReason::noSpace),
           "bigFiles.skip.noSpace"},
          {MoveOutcome::skipped(MoveSkipReason::cancelled), "skip.cancelled"},
          {MoveOutcome::failed("size mismatch"), "bigFiles.fail.size"},
          {MoveOutcome::failed("copy failed"), "bigFiles.fail.copy"},
          {MoveOutcome::failed("no free name"), "bigFiles.fail.copy"},
      };
  // The dash stands in for a missing key in the failure output.
  for (const auto &[outcome, key] : table)
    EXPECT_EQ(LargeFileRules::messageKey(outcome), key) << key.value_or("-");
}

} // namespace
} // namespace sorvane
