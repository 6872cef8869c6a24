#include "cleanup/CleanupExecutor.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "cleanup/LaunchAgentControl.hpp"
#include "cleanup/TrashedItems.hpp"
#include "core/CanonicalPath.hpp"
#include "core/FileIdentity.hpp"
#include "core/FileStat.hpp"
#include "core/Log.hpp"
#include "core/PathPolicy.hpp"
#include "core/PathValidator.hpp"
#include "core/SafeDelete.hpp"
#include "core/SizeCalculator.hpp"
#include "core/Unicode.hpp"
#include "scanning/DebianPackages.hpp"
#include "scanning/DesktopApplications.hpp"
#include "scanning/KernelText.hpp"
#include "scanning/MountInfoEntry.hpp"
#include "scanning/ProgramFolder.hpp"

namespace sorvane {

namespace {

void skip(CleanupResult& result, std::string path, std::string word) {
    result.skipped.push_back({std::move(path), std::move(word)});
}

// Sends the helper items in one request and books the answers. Each item sent is answered at most once:
// a second answer for a path, or one for a path that was not sent, is not the helper's to claim.
void runHelperBatch(const CleanupExecutor& executor, const std::vector<const CleanupItem*>& batch,
                    CleanupResult& result) {
    const auto skipAll = [&](const char* word) {
        for (const auto* item : batch) skip(result, item->path, word);
    };
    if (!executor.helper) {
        skipAll("helper-unavailable");
        return;
    }
    // The request is JSON text: a name that is not UTF-8 cannot travel in it, and must not sink the
    // whole request with it.
    std::vector<std::string> paths;
    paths.reserve(batch.size());
    for (const auto* item : batch) {
        if (unicode::repaired(item->path) == item->path) {
            paths.push_back(item->path);
        } else {
            skip(result, item->path, "unsendable");
        }
    }
    if (paths.empty()) return;

    const auto reply = executor.helper(HelperRequest::removeItems(paths, executor.dryRun));
    if (!reply) {
        skipAll("helper-unavailable");
        return;
    }
    const auto* results = std::get_if<std::vector<ItemResult>>(&reply->payload);
    if (results == nullptr) {
        const auto* failure = std::get_if<HelperFailure>(&reply->payload);
        skipAll(failure != nullptr && failure->kind() == HelperFailure::Kind::notAuthorized ? "not-authorized"
                                                                                           : "helper");
        return;
    }

    std::unordered_map<std::string, int> unanswered;
    for (const auto& path : paths) ++unanswered[path];
    std::vector<const ItemResult*> answers;
    for (const auto& answer : *results) {
        const auto open = unanswered.find(answer.path);
        if (open == unanswered.end() || open->second == 0) continue;
        --open->second;
        answers.push_back(&answer);
    }
    for (const auto& path : paths) {
        if (auto& open = unanswered[path]; open > 0) {
            --open;
            skip(result, path, "helper");
        }
    }
    for (const auto* answer : answers) {
        if (answer->removed) {
            result.removedItems += 1;
            result.freedBytes += answer->freedBytes;
        } else {
            skip(result, answer->path, answer->reason.value_or("helper"));
        }
    }
}

// No other route is tried for what the Trash refuses: anything but the Trash itself would reach the item by
// its path again, past the check of the folder it was found in.
std::string trashWord(const TrashError& error) {
    if (error.domain == TrashError::Domain::changed) return "changed";
    if (error.domain == TrashError::Domain::keptInTrash) return "left-in-trash";
    return error.isPermissionRefusal() ? "permission" : "trash-failed";
}

// Whether a file system is mounted at `path` or anywhere below it, as this process sees the mounts now. A
// mount moved into the Trash goes with it, and emptying the Trash would delete what is on it. Unknown
// mounts count as present.
bool holdsMount(const std::string& path) {
    std::error_code error;
    const std::string real = std::filesystem::canonical(path, error).string();
    const auto table = kernel_text::read("/proc/self/mountinfo");
    if (error || !table) return true;
    return std::ranges::any_of(MountInfoEntry::parse(*table), [&](const MountInfoEntry& mount) {
        return mount.mountPoint == real || real == "/" || mount.mountPoint.starts_with(real + "/");
    });
}

// Whether the item's place is a mount point itself: its mount differs from its folder's.
bool isMountPoint(const std::string& path) {
    const auto status = statAt(AT_FDCWD, path);
    const auto slash = path.rfind('/');
    if (!status || slash == std::string::npos) return false;
    const auto parent = statAt(AT_FDCWD, slash == 0 ? "/" : path.substr(0, slash));
    return parent && (parent->device != status->device || parent->mountId != status->mountId);
}

std::string refusalWord(const PackageRemoving::Refusal& refusal) {
    using Kind = PackageRemoving::Refusal::Kind;
    switch (refusal.kind) {
    case Kind::unavailable: return "no-package-manager";
    case Kind::notInstalled: return "changed";
    case Kind::neededBy: return "needed-by";
    case Kind::notAuthorized: return "not-authorized";
    case Kind::failed: return "uninstall-failed";
    }
    return "uninstall-failed";
}

// Where a trashed item lies, and its size: an item listed without one (a startup entry) is measured
// there.
TrashedItem trashedItem(const std::string& there, ByteCount listed) {
    if (there.empty()) return {.path = there, .inode = 0, .bytes = listed.bytes, .born = std::nullopt};
    TrashedItem moved = TrashedItems::of(there, listed.bytes);
    if (listed.bytes <= 0) moved.bytes = SizeCalculator::allocatedSize(there).bytes;
    return moved;
}

} // namespace

bool CleanupExecutor::removePackage(const AppPackage& package, const CleanupItem& item, CleanupResult& result) const {
    const auto removed = packages->remove(package.name);
    // PackageKit answers for its whole transaction, which may fail on another package after this one went,
    // or report success for a removal dpkg did not finish: dpkg's own record says what happened to it.
    const auto present = DebianPackages::isPresent(packageRoot, package.name);
    const bool gone = present ? !*present : removed.has_value();
    const std::string reported = removed ? "removed" : "not removed (" + refusalWord(removed.error()) + ": " +
                                                           removed.error().detail + ")";
    if (gone != removed.has_value())
        writeLog(LogLevel::info, "cleanup",
                 "package " + package.name + ": the package manager reported it " + reported + ", dpkg has it " +
                     (gone ? "removed" : "still installed"));
    if (gone) return true;
    skip(result, item.path, removed ? "uninstall-failed" : refusalWord(removed.error()));
    return false;
}

std::optional<std::vector<std::string>> CleanupExecutor::flatpakUninstall(const std::string& home,
                                                                          const std::string& path) {
    const std::string user = home + "/.local/share/flatpak/app/";
    const std::string system = "/var/lib/flatpak/app/";
    std::string scope;
    std::string id;
    if (!home.empty() && path.starts_with(user)) {
        scope = "--user";
        id = path.substr(user.size());
    } else if (path.starts_with(system)) {
        scope = "--system";
        id = path.substr(system.size());
    }
    if (scope.empty() || !DesktopApplications::isFlatpakId(id)) return std::nullopt;
    return std::vector<std::string>{"uninstall", scope, "--noninteractive", id};
}

std::string CleanupExecutor::skipWord(const PathRejection& rejection) {
    using Kind = PathRejection::Kind;
    switch (rejection.kind) {
    case Kind::symlinkComponent:
    case Kind::notFound:
    case Kind::crossDevice: return "changed";
    case Kind::unreadable:
        return rejection.fileSystemError &&
                       rejection.fileSystemError->kind == FileSystemError::Kind::permissionDenied
                   ? "permission"
                   : "not-allowed";
    case Kind::sipProtected: return "protected";
    case Kind::immutable: return "locked";
    case Kind::invalid:
    case Kind::denied:
    case Kind::outsideAllowedRoots:
    case Kind::isAllowedRoot: return "not-allowed";
    }
    return "not-allowed";
}

std::string CleanupExecutor::skipWord(const DeleteReport::SkipReason& reason) {
    using Kind = DeleteReport::SkipReason::Kind;
    switch (reason.kind) {
    case Kind::error:
        return reason.errorNumber == EACCES || reason.errorNumber == EPERM ? "permission" : "error";
    case Kind::changedSinceScan: return "changed";
    case Kind::crossDevice: return "not-allowed";
    case Kind::sipProtected: return "protected";
    case Kind::immutable: return "locked";
    case Kind::tooDeep: return "too-deep";
    case Kind::cancelled: return "cancelled";
    }
    return "error";
}

CleanupResult CleanupExecutor::run(const std::vector<CleanupItem>& items,
                                   const std::function<bool()>& isCancelled) const {
    const auto started = std::chrono::steady_clock::now();
    const auto cancelled = [&] { return isCancelled && isCancelled(); };

    // Exact texts decide what is distinct; a root that does not parse gives no place at all.
    std::vector<CanonicalPath> roots;
    std::unordered_set<std::string> seenRoots;
    for (const auto& item : items) {
        if (!seenRoots.insert(item.root).second) continue;
        if (auto root = CanonicalPath::parse(item.root)) roots.push_back(std::move(*root));
    }

    auto policy = PathPolicy::forHome(home);
    if (!policy) {
        CleanupResult refused;
        for (const auto& item : items) skip(refused, item.path, "policy");
        return refused;
    }
    policy->allowedRoots = std::move(roots);
    const auto files = fileSystem ? fileSystem : std::make_shared<const RealFileSystem>();
    const PathValidator validator(files, std::move(*policy));
    const SafeDelete deletion(dryRun, kMaxDepth, {}, isCancelled);

    CleanupResult result;
    std::vector<const CleanupItem*> batch;
    std::optional<DebianPackages> database;
    for (const auto& item : items) {
        if (cancelled()) {
            skip(result, item.path, "cancelled");
            continue;
        }
        if (!item.after.empty() &&
            std::ranges::any_of(result.skipped, [&](const CleanupResult::Skip& skipped) {
                return skipped.path == item.after;
            })) {
            if (!item.record) skip(result, item.path, "kept");
            continue;
        }
        // A trash item only partly deleted is still there, and its record with it.
        if (item.record && !dryRun && statAt(AT_FDCWD, item.after, false)) continue;
        if (item.mode == CleanupItem::Mode::helper) {
            batch.push_back(&item);
            continue;
        }
        if (item.mode == CleanupItem::Mode::flatpak) {
            const auto arguments = flatpakUninstall(home, item.path);
            if (!arguments || !runner) {
                skip(result, item.path, "not-allowed");
            } else if (dryRun || runner->run("/usr/bin/flatpak", *arguments) == 0) {
                result.removedItems += 1;
                result.freedBytes += item.estimatedSize.bytes;
            } else {
                skip(result, item.path, "uninstall-failed");
            }
            continue;
        }
        if (item.mode == CleanupItem::Mode::package) {
            // dpkg takes up what it left unfinished in the removal's own run, and fails there or finishes
            // other packages in the user's name: no removal starts until that work is done.
            if (!DebianPackages::pendingWork(packageRoot).empty()) {
                skip(result, item.path, "unfinished");
                continue;
            }
            // The package is looked up again: the row's, only while it still owns the entry (a link may
            // lead elsewhere now) and nothing holds it.
            if (!database) database = DebianPackages::load(packageRoot);
            const auto owner = database->appPackage(item.path);
            const auto package = owner && *owner == item.package ? database->describe(*owner) : std::nullopt;
            if (!package) {
                skip(result, item.path, "changed");
            } else if (package->hold != AppPackage::Hold::none) {
                skip(result, item.path,
                     package->hold == AppPackage::Hold::neededBy ? "needed-by" : "protected");
            } else if (!packages) {
                skip(result, item.path, "no-package-manager");
            } else if (dryRun || removePackage(*package, item, result)) {
                result.removedItems += 1;
                result.freedBytes += item.estimatedSize.bytes;
            }
            continue;
        }
        const auto validated = validator.validate(item.path);
        if (!validated) {
            const bool mounted =
                validated.error().kind == PathRejection::Kind::crossDevice && isMountPoint(item.path);
            skip(result, item.path, mounted ? "mount" : skipWord(validated.error()));
            continue;
        }
        const std::string place = validated->path.text();
        // Still what was listed: the same file or folder as made then (not one made again in its place),
        // and a folder holding what it held.
        if ((item.identity && FileIdentity::of(place) != item.identity) ||
            (item.fingerprint && ProgramFolder::fingerprint(place) != item.fingerprint)) {
            skip(result, item.path, "changed");
            continue;
        }

        if (item.mode == CleanupItem::Mode::trash) {
            const bool folder = validated->stat.isDirectory();
            if (folder && holdsMount(place)) {
                skip(result, item.path, "mount");
                continue;
            }
            // The unit's process would keep its program busy and start again from its file; stopping may fail
            // (no user manager), and the file goes anyway, as the startup items' removal does.
            if (!item.stopUnit.empty() && !dryRun && runner) (void)LaunchAgentControl{runner}.stopUserUnit(item.stopUnit);
            if (dryRun) {
                result.removedItems += item.counted ? 1 : 0;
                result.trashedItems += 1;
                result.trashedBytes += item.estimatedSize.bytes;
                continue;
            }
            // The Trash itself makes sure the item is still the very file that was validated. What came into
            // a folder, or was mounted in it, while it moved is seen only once it lies in the Trash: the move
            // is then undone.
            std::string refusal;
            std::string trashedPath;
            const auto recheck = [&](const std::string& there) {
                trashedPath = there;
                const auto moved = item.identity ? FileIdentity::of(there) : std::nullopt;
                if (folder && holdsMount(there)) {
                    refusal = "mount";
                } else if ((item.identity && !(moved && item.identity->survivesMoveAs(*moved))) ||
                           (item.fingerprint && ProgramFolder::fingerprint(there) != item.fingerprint)) {
                    refusal = "changed";
                }
                return refusal.empty();
            };
            const auto trashed = trasher ? trasher->trash(*validated, recheck)
                                         : std::expected<void, TrashError>(
                                               std::unexpected(TrashError::system(ENOSYS, "no Trash")));
            if (trashed) {
                const TrashedItem moved = trashedItem(trashedPath, item.estimatedSize);
                result.removedItems += item.counted ? 1 : 0;
                result.trashedItems += 1;
                result.trashedBytes += moved.bytes;
                if (!moved.path.empty()) result.trashed.push_back(moved);
            } else {
                const bool putBack =
                    trashed.error().domain == TrashError::Domain::changed && !refusal.empty();
                const std::string word = putBack ? refusal : trashWord(trashed.error());
                writeLog(LogLevel::info, "cleanup",
                         "kept " + item.path + " (" + word + "): " + trashed.error().description);
                skip(result, item.path, word);
            }
            continue;
        }

        const DeleteReport report = deletion.run(*validated);
        if (report.isComplete() && !item.record && item.counted) result.removedItems += 1;
        result.freedBytes += report.freedBytes;
        for (const auto& left : report.skipped) skip(result, left.path, skipWord(left.reason));
    }

    if (!batch.empty()) runHelperBatch(*this, batch, result);

    result.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace sorvane
