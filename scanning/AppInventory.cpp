/*
 * Builds the sorted list of installed applications and starts the search for what one of them
 * leaves behind. applications gathers bundle folders and desktop entries, reads them, then settles
 * removal roots, records file identities, drops repeated paths, attaches package data and sorts,
 * each step working on the list the one before it left. The constructor decides where to look. No
 * list is kept between calls, so the caller hands the installed applications to the leftover
 * search.
 */
#include "scanning/AppInventory.hpp"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_set>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/FileSystem.hpp"
#include "core/Unicode.hpp"
#include "scanning/DebianPackages.hpp"
#include "scanning/LeftoverSearch.hpp"
#include "scanning/ProgramAccessTime.hpp"
#include "scanning/PropertyList.hpp"

namespace sorvane {

namespace {

std::string displayName(const PropertyList& info, const std::string& path) {
    if (auto name = info.stringAt("CFBundleDisplayName")) return *name;
    if (auto name = info.stringAt("CFBundleName")) return *name;
    const auto slash = path.rfind('/');
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // "/Applications/Foo.app" gives "Foo": the last four bytes are the ".app" that candidates end
    // in. File names need not be valid UTF-8, hence the repair.
    return unicode::repaired(file.substr(0, file.size() >= 4 ? file.size() - 4 : 0));
}

// The bundle's program, not the bundle folder: any listing of the folder, our size walk included, sets the
// folder's own access time.
std::optional<InstalledApp::Date> lastUsedDate(const std::string& bundlePath, const PropertyList& info) {
    const auto executable = info.stringAt("CFBundleExecutable");
    // The value must be a plain file name; a slash or ".." would lead out of Contents/MacOS.
    // Without a usable name the date stays unknown.
    if (!executable || executable->empty() || *executable == "." || *executable == ".." ||
        executable->find('/') != std::string::npos) {
        return std::nullopt;
    }
    return programAccessTime(bundlePath + "/Contents/MacOS/" + *executable);
}

std::optional<InstalledApp> readApplication(const std::string& path, bool measureSizes,
                                            const CancelTest& isCancelled) {
    const auto info = PropertyList::readFile(path + "/Contents/Info.plist");
    if (!info) return std::nullopt;
    // Without a readable Info.plist or an identifier the folder is not listed as an application at
    // all.
    auto identifier = info->stringAt("CFBundleIdentifier");
    if (!identifier) return std::nullopt;
    // Before the size walk, which reads every folder of the bundle.
    auto lastUsed = lastUsedDate(path, *info);
    const ByteCount size = measureSizes ? SizeCalculator::allocatedSize(path, isCancelled) : ByteCount::zero;
    return InstalledApp{path, displayName(*info, path), std::move(*identifier), size, lastUsed};
}

// The user's locale, case ignored, accents not.
void sortByName(std::vector<InstalledApp>& apps) {
    // The C locale's collation orders by code point, capitals first; a name order wants the root's.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        std::ranges::stable_sort(apps, [](const InstalledApp& a, const InstalledApp& b) {
            return unicode::textLess(unicode::lowercased(a.name), unicode::lowercased(b.name));
        });
        return;
    }
    // Names that differ only in case compare equal, and the stable sort leaves them in the order
    // they were read.
    collator->setStrength(icu::Collator::SECONDARY);
    std::vector<icu::UnicodeString> keys;
    // Indexes are sorted rather than applications, so each name is converted once and each
    // application is moved into its place once at the end.
    std::vector<std::size_t> order(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        keys.push_back(icu::UnicodeString::fromUTF8(apps[i].name));
        order[i] = i;
    }
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compare(keys[a], keys[b], compareStatus) == UCOL_LESS;
    });
    std::vector<InstalledApp> sorted;
    sorted.reserve(apps.size());
    for (const std::size_t i : order) sorted.push_back(std::move(apps[i]));
    apps = std::move(sorted);
}

// The package's installed size stands for the application's: its files lie all over the system.
void addPackages(std::vector<InstalledApp>& apps, const DebianPackages& packages, bool measureSizes) {
    for (auto& app : apps) {
        // Only a system application with a desktop entry can become a package, as the entry's path
        // is what its owner is looked up by.
        if (app.kind != InstalledApp::Kind::system || app.desktopEntry.empty()) continue;
        const auto owner = packages.appPackage(app.desktopEntry);
        if (!owner) continue;
        app.kind = InstalledApp::Kind::package;
        app.package = packages.describe(*owner);
        if (measureSizes) app.size = packages.findPresent(*owner)->installedSize;
    }
}

} // namespace

// The parameter home is moved from, so later uses go through this->home. xdg reads that member
// during initialization, so home must be declared before xdg in the class.
AppInventory::AppInventory(std::string home, std::optional<std::vector<std::string>> applicationDirectories,
                           std::optional<DesktopApplications> desktopEntries)
    : home(std::move(home)), desktopEntries(std::move(desktopEntries)), xdg(XdgHomes::under(this->home)) {
    // With given folders the constructor stops here: no default folders, no desktop entries beyond
    // those passed in, and packageRoot is not set to "/".
    if (applicationDirectories) {
        this->applicationDirectories = std::move(*applicationDirectories);
        return;
    }
    this->applicationDirectories = {"/Applications", this->home + "/Applications"};
    xdg = XdgHomes::fromEnvironment(this->home);
    if (!this->desktopEntries) this->desktopEntries = DesktopApplications::fromEnvironment(this->home);
    packageRoot = "/";
}

std::vector<InstalledApp> AppInventory::applications(bool measureSizes, const Progress& progress,
                                                     const CancelTest& isCancelled) const {
    const RealFileSystem fileSystem;
    std::vector<std::string> candidates;
    for (const auto& folder : applicationDirectories) {
        const auto names = fileSystem.listDirectory(folder);
        if (!names) continue;
        for (const auto& name : *names) {
            if (name.ends_with(".app")) candidates.push_back(folder + "/" + name);
        }
    }

    const auto entries =
        desktopEntries ? desktopEntries->candidates() : std::vector<DesktopApplications::Candidate>{};

    // Counts candidates, not applications: 3 bundles and 2 entries give a total of 5, and an
    // uncancelled run reports 5 of 5 even if some of them turn out unreadable.
    const auto total = static_cast<std::int64_t>(candidates.size() + entries.size());
    std::vector<InstalledApp> read;
    const auto keep = [&](std::optional<InstalledApp> app) {
        if (app) read.push_back(std::move(*app));
    };
    std::int64_t done = 0;
    for (const auto& candidate : candidates) {
        // Cancelling ends the reading but not the method: what was read so far is still finished,
        // sorted and returned, so the list may be partial.
        if (isCancelled && isCancelled()) break;
        keep(readApplication(candidate, measureSizes, isCancelled));
        if (progress) progress(++done, total);
    }
    for (const auto& entry : entries) {
        if (isCancelled && isCancelled()) break;
        keep(desktopEntries->read(entry, measureSizes, isCancelled));
        if (progress) progress(++done, total);
    }
    // Runs before the identities are taken and repeats are dropped, so both see the paths it
    // leaves.
    if (desktopEntries) desktopEntries->settleRemovalRoots(read, measureSizes, isCancelled);
    // What each path is now is what may go later.
    for (auto& app : read) {
        if (!app.identity) app.identity = FileIdentity::of(app.path);
        if (!app.desktopEntry.empty() && !app.entryIdentity) app.entryIdentity = FileIdentity::of(app.desktopEntry);
    }
    std::vector<InstalledApp> apps;
    std::unordered_set<std::string> paths;
    for (auto& app : read) {
        // The first application with a path wins, and bundle folders were read before desktop
        // entries. The path is copied into the set before the application is moved.
        if (paths.insert(app.path).second) apps.push_back(std::move(app));
    }
    // The package data is loaded only if a system application is left that could use it.
    if (packageRoot &&
        std::ranges::any_of(apps, [](const auto& app) { return app.kind == InstalledApp::Kind::system; }))
        addPackages(apps, DebianPackages::load(*packageRoot), measureSizes);
    sortByName(apps);
    return apps;
}

// Both overloads hand the same home and xdg folders to the search; this one takes the identifiers
// ready-made, the other works from InstalledApp values.
std::vector<Leftover> AppInventory::leftovers(const std::string& bundleIdentifier, const std::string& appName,
                                              const std::vector<std::string>& otherIdentifiers,
                                              const CancelTest& isCancelled) const {
    return LeftoverSearch{home, bundleIdentifier, appName, otherIdentifiers, xdg}.run(isCancelled);
}

std::vector<Leftover> AppInventory::leftovers(const InstalledApp& app,
                                              const std::vector<InstalledApp>& installed,
                                              const CancelTest& isCancelled) const {
    return LeftoverSearch::forApp(home, app, installed, xdg).run(isCancelled);
}

} // namespace sorvane
