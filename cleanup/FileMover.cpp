/*
 * Copies a batch of files into one folder and reports for each whether it was moved, skipped with
 * a reason or failed. The destination and the home's path rules are worked out once, and every
 * file is then judged against that shared setting. Tests that only look come first, then the
 * search for a free name, the copy and a size comparison. Only a file that passes the comparison
 * counts towards the byte total and the list of sources the caller may trash.
 */
#include "cleanup/FileMover.hpp"

#include <algorithm>

#include "core/CanonicalPath.hpp"
#include "core/Denylist.hpp"
#include "core/PathPolicy.hpp"
#include "core/PathValidator.hpp"
#include "core/Unicode.hpp"

namespace sorvane {
namespace {

using Key = std::vector<std::string>;

// Whole elements are compared, so a key ending in "doc" does not contain one ending in "docs";
// equal keys count as within. The size test must come first, because std::equal reads as many
// elements from `inner` as `outer` has.
bool within(const Key& inner, const Key& outer) {
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

// The home itself and the folders the deny lists name cannot take files (nor any folder holding one); a
// folder below them can. Keys are folded: a looser match only refuses more.
bool isDeniedDestination(const CanonicalPath& destination, const PathPolicy& policy) {
    const Key key = destination.foldedKey();
    // The two lists are tested in opposite directions. With /a/b as a denied path, this loop
    // refuses /a/b and /a but lets /a/b/c pass.
    for (const auto& entry : policy.deniedPaths) {
        if (within(entry.foldedKey(), key)) return true;
    }
    // With /a/b as a denied subtree, this loop refuses /a/b and /a/b/c but not /a.
    for (const auto& entry : policy.deniedSubtrees) {
        if (within(key, entry.foldedKey())) return true;
    }
    const std::string lowered = unicode::lowercased(destination.description());
    // The first test catches a destination that itself ends in the extension, the second one that
    // lies below such a folder: for ".x", /a/b.x and /a/b.x/c.
    for (const auto extension : Denylist::protectedExtensions) {
        if (lowered.ends_with(extension)) return true;
        if (lowered.find(std::string(extension) + "/") != std::string::npos) return true;
    }
    return false;
}

// move() sets the validator and the policy together or not at all. moveOne reads the destination
// without a test, so it must be set before that call.
struct Setting {
    std::optional<CanonicalPath> destination;
    std::optional<PathValidator> validator;
    std::optional<PathPolicy> policy;
};

} // namespace

std::string moveCandidateName(const std::string& name, int number) {
    if (number <= 1) return name;
    // Only the text after the last dot is the extension: number 2 turns "a.tar.gz" into "a.tar
    // 2.gz" and "notes" into "notes 2". A name ending in a dot has none, so "a." becomes "a. 2".
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    const std::string base = extension.empty() ? name : name.substr(0, dot);
    std::string candidate = base + " " + std::to_string(number);
    if (!extension.empty()) candidate += "." + extension;
    return candidate;
}

namespace {

MoveOutcome moveOne(const FileMover& mover, const Setting& setting, const MoveItem& item,
                    const std::function<bool()>& isCancelled) {
    const CanonicalPath& destination = *setting.destination;
    const std::string destinationText = destination.description();
    const auto skipped = MoveOutcome::skipped;

    // Looked up again for each file, so a folder that vanishes midway turns the remaining files
    // into skips.
    const auto destinationStat = mover.fileSystem->stat(destinationText);
    if (!destinationStat || destinationStat->kind != FileKind::directory)
        return skipped(MoveSkipReason::badDestination);

    const auto source = CanonicalPath::parse(item.path);
    if (!source) return skipped(MoveSkipReason::rejectedByValidator);
    // Without this test the file's own name would be found taken and a needless "name 2.ext" would
    // appear beside it.
    if (const auto parent = source->parent(); parent && *parent == destination)
        return skipped(MoveSkipReason::sameFolder);
    if (destination.isWithin(*source)) return skipped(MoveSkipReason::destinationInsideSource);

    const std::string sourceText = source->description();
    const auto sourceStat = mover.fileSystem->stat(sourceText);
    const auto name = source->lastComponent();
    if (!sourceStat || sourceStat->kind != FileKind::file || !name)
        return skipped(MoveSkipReason::notRegularFile);

    // The validator is shown only the source; where a file may go is decided by the deny lists
    // below.
    if (!setting.validator || !setting.validator->validate(item.path))
        return skipped(MoveSkipReason::rejectedByValidator);
    if (setting.policy && isDeniedDestination(destination, *setting.policy))
        return skipped(MoveSkipReason::deniedDestination);
    // Unknown free space does not stop the copy. With the margin, a file of 50,000,000 bytes needs
    // at least 150,000,000 free.
    if (const auto free = mover.freeBytes ? mover.freeBytes(destinationText) : std::nullopt;
        free && *free < item.size + kMoveSpaceMargin)
        return skipped(MoveSkipReason::noSpace);

    std::optional<std::string> target;
    // The first name that stat does not find wins; a copy that then fails is not tried again under
    // the next number.
    for (int number = 1; number <= kMoveNameCandidates && !target; ++number) {
        const std::string candidate = destination.appending(moveCandidateName(*name, number)).description();
        if (!mover.fileSystem->stat(candidate)) target = candidate;
    }
    if (!target) return MoveOutcome::failed("no free name");

    if (const auto copied = mover.copier->copy(sourceText, *target, isCancelled); !copied) {
        if (copied.error().cancelled) return skipped(MoveSkipReason::cancelled);
        return MoveOutcome::failed("copy failed");
    }
    // The measure is the source's size read before the copy, not the caller's `item.size`.
    const auto copyStat = mover.fileSystem->stat(*target);
    if (!copyStat || copyStat->kind != FileKind::file || copyStat->logicalSize != sourceStat->logicalSize)
        return MoveOutcome::failed("size mismatch");
    return MoveOutcome::moved(*target);
}

} // namespace

MoveResult FileMover::move(const std::vector<MoveItem>& items, const std::string& destination,
                           const std::function<bool()>& isCancelled) const {
    Setting setting;
    if (auto parsed = CanonicalPath::parse(destination)) setting.destination = std::move(*parsed);
    const auto homePath = CanonicalPath::parse(home);
    if (homePath) {
        if (auto built = PathPolicy::forHome(home)) {
            // The validator gets a copy narrowed to the home as its only root, made before `built`
            // is moved from. If the home yields no policy, the validator stays empty and moveOne
            // copies nothing.
            PathPolicy policy = *built;
            policy.allowedRoots = {*homePath};
            setting.validator.emplace(fileSystem, std::move(policy));
            setting.policy = std::move(*built);
        }
    }

    MoveResult result;
    result.records.reserve(items.size());
    for (const auto& item : items) {
        // Cancellation is asked first, so once it holds, the files left are recorded as cancelled
        // even when the destination is bad.
        MoveOutcome outcome = isCancelled && isCancelled() ? MoveOutcome::skipped(MoveSkipReason::cancelled)
                              : !setting.destination ? MoveOutcome::skipped(MoveSkipReason::badDestination)
                                                     : moveOne(*this, setting, item, isCancelled);
        if (outcome.isMoved()) {
            result.movedBytes += item.size;
            result.safeToTrash.push_back(item.path);
        }
        result.records.push_back({item.path, std::move(outcome)});
    }
    return result;
}

} // namespace sorvane
