/*
 * Moves one checked item to the Trash through a supplied primary, with an external command as the
 * second way. The command is judged by its exit status alone, and its success is followed by a
 * bounded wait for the item's path to become empty.
 */
#include "cleanup/FinderTrash.hpp"

#include <sys/stat.h>
#include <thread>
#include <utility>

#include "cleanup/FreedesktopTrash.hpp"
#include "cleanup/RealProcessRunner.hpp"

namespace sorvane {

namespace {

// lstat does not follow links, so a link whose target is missing still counts as present.
bool anythingAt(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

FinderTrash::FinderTrash()
    : FinderTrash([trash = FreedesktopTrash()](const ValidatedPath& item) { return trash.trash(item); },
                  std::make_shared<RealProcessRunner>(kFallbackTimeout)) {}

FinderTrash::FinderTrash(Primary primary, std::shared_ptr<const ProcessRunning> runner)
    : FinderTrash(std::move(primary), std::move(runner), Settling{}) {}

FinderTrash::FinderTrash(Primary primary, std::shared_ptr<const ProcessRunning> runner, Settling settling)
    : primary_(std::move(primary)), runner_(std::move(runner)), settling_(settling) {}

std::vector<std::string> FinderTrash::fallbackArguments(const std::string& path) {
    return {"trash", "--", path};
}

TrashError FinderTrash::fallbackError() {
    return {TrashError::Domain::fallback, 1, "Finder trash fallback failed"};
}

std::expected<void, TrashError> FinderTrash::trash(const ValidatedPath& item) const {
    auto moved = primary_(item);
    // Only a refusal for lack of rights goes on to the tool; success and every other error return
    // here unchanged.
    if (moved || !moved.error().isPermissionRefusal()) return moved;

    const std::string path = item.path.description();
    if (runner_->run(std::string(kFallbackTool), fallbackArguments(path)) != 0)
        return std::unexpected(fallbackError());

    // The tool may finish before the item is gone; an item that stays is still no error.
    for (int check = 0; check < settling_.checks && anythingAt(path); ++check) {
        // The path is looked at before each sleep, so an item already gone costs no wait. The
        // defaults, 100 checks of 100 ms, sleep for about 10 seconds at most.
        std::this_thread::sleep_for(settling_.interval);
    }
    return {};
}

} // namespace sorvane
