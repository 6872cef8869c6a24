#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/PackageRemoving.hpp"
#include "cleanup/ProcessRunning.hpp"
#include "cleanup/Trashing.hpp"
#include "core/DeleteReport.hpp"
#include "core/FileSystem.hpp"
#include "core/PathRejection.hpp"
#include "helperprotocol/HelperRequest.hpp"
#include "helperprotocol/HelperResponse.hpp"
#include "scanning/AppPackage.hpp"

namespace sorvane {

// Carries out one list of removal items. Every path it removes itself passes the path policy of the home,
// with the items' roots as the only allowed roots; helper items go unchecked to the helper, which checks
// each path with its own policy. What is not removed comes back as a skip with one word; nothing fails.
struct CleanupExecutor {
    // One request to the privileged helper: its reply, the helper's failure as a reply, or nothing when the
    // helper could not be asked (unreachable, timed out, unreadable reply).
    using HelperCall = std::function<std::optional<HelperResponse>(const HelperRequest&)>;

    // Deeper folders are left whole rather than walked without end.
    static constexpr int kMaxDepth = 128;

    std::string home;
    // Null means the real file system.
    std::shared_ptr<const FileSystem> fileSystem;
    // Null refuses every trash item.
    std::shared_ptr<const Trashing> trasher;
    bool dryRun = false;
    // Empty while the helper is not enabled: helper items are then skipped.
    HelperCall helper;
    // Runs "flatpak uninstall" for flatpak items; null skips them.
    std::shared_ptr<const ProcessRunning> runner{};
    // Removes Debian packages for package items; null skips them.
    std::shared_ptr<const PackageRemoving> packages{};
    // The system root whose package database names the package that owns a package item's entry.
    std::filesystem::path packageRoot = "/";

    // The command that uninstalls the Flatpak application deployed at `path`: the user's installation for
    // "<home>/.local/share/flatpak/app/<id>", the system's for "/var/lib/flatpak/app/<id>" (which asks for
    // an administrator itself). None for any other path or an id that is not a plain application id.
    [[nodiscard]] static std::optional<std::vector<std::string>> flatpakUninstall(const std::string& home,
                                                                                  const std::string& path);

    // Items in order, then the helper items in one request. An item whose path is no longer the file or
    // folder it was listed as (`identity`: one made again in its place is another), or a folder that no
    // longer holds what it held (`fingerprint`), is skipped as "changed". A trash folder is looked at again
    // once it lies in the Trash and put back when something arrived in it meanwhile ("changed"), or left
    // there when its place was taken meanwhile ("left-in-trash"). A folder that is a mount point or has one
    // inside never goes to the Trash ("mount"). A trash item's `stopUnit` is stopped just before it goes. A
    // flatpak item whose command ends with a non-zero status is skipped as "uninstall-failed". A package item
    // removes the package it names, and only while that package, asked afresh, still owns its entry
    // ("changed" otherwise) and nothing holds it in place; it is refused ("unfinished") while dpkg has work
    // left undone, and counts as removed when dpkg no longer has the package installed afterwards, whatever
    // the package manager reported. An item whose `after` was skipped is skipped as "kept". `isCancelled` is
    // asked before each item and by the guarded walk as it enters each folder; empty means never. Blocks
    // until the helper answers.
    [[nodiscard]] CleanupResult run(const std::vector<CleanupItem>& items,
                                    const std::function<bool()>& isCancelled) const;

    // The words for a refused validation and for what the guarded walk left behind. A mount crossing reads
    // "changed" at validation (the place moved under the item) but "not-allowed" inside a walk.
    static std::string skipWord(const PathRejection& rejection);
    static std::string skipWord(const DeleteReport::SkipReason& reason);

private:
    // Asks the package manager, then dpkg; books a skip when the package is still there.
    bool removePackage(const AppPackage& package, const CleanupItem& item, CleanupResult& result) const;
};

} // namespace sorvane
