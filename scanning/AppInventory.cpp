#include "scanning/AppInventory.hpp"

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/FileSystem.hpp"
#include "core/Unicode.hpp"
#include "scanning/LeftoverSearch.hpp"
#include "scanning/PropertyList.hpp"

namespace sorvane {

namespace {

std::string displayName(const PropertyList& info, const std::string& path) {
    if (auto name = info.stringAt("CFBundleDisplayName")) return *name;
    if (auto name = info.stringAt("CFBundleName")) return *name;
    const auto slash = path.rfind('/');
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return unicode::repaired(file.substr(0, file.size() >= 4 ? file.size() - 4 : 0));
}

// The last time the bundle's program was started: running a program reads its file, which sets the file's
// access time. The bundle folder's own time would not do: any listing of it, our size walk included, sets it.
std::optional<InstalledApp::Date> lastUsedDate(const std::string& bundlePath, const PropertyList& info) {
    const auto executable = info.stringAt("CFBundleExecutable");
    if (!executable || executable->empty() || *executable == "." || *executable == ".." ||
        executable->find('/') != std::string::npos) {
        return std::nullopt;
    }
    const std::string path = bundlePath + "/Contents/MacOS/" + *executable;
    struct statx record {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_ATIME, &record) != 0 ||
        (record.stx_mask & STATX_ATIME) == 0) {
        return std::nullopt;
    }
    // On a volume mounted without access times the time says nothing about use.
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0 || (volume.f_flag & ST_NOATIME) != 0) return std::nullopt;
    return InstalledApp::Date(std::chrono::duration_cast<InstalledApp::Date::duration>(
        std::chrono::seconds(record.stx_atime.tv_sec) + std::chrono::nanoseconds(record.stx_atime.tv_nsec)));
}

std::optional<InstalledApp> readApplication(const std::string& path, bool measureSizes,
                                            const CancelTest& isCancelled) {
    const auto info = PropertyList::readFile(path + "/Contents/Info.plist");
    if (!info) return std::nullopt;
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
    collator->setStrength(icu::Collator::SECONDARY);
    std::vector<icu::UnicodeString> keys;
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

} // namespace

AppInventory::AppInventory(std::string home, std::optional<std::vector<std::string>> applicationDirectories)
    : applicationDirectories(applicationDirectories
                                 ? std::move(*applicationDirectories)
                                 : std::vector<std::string>{"/Applications", home + "/Applications"}),
      home(std::move(home)) {}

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

    const auto total = static_cast<std::int64_t>(candidates.size());
    std::vector<InstalledApp> apps;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (isCancelled && isCancelled()) break;
        if (auto app = readApplication(candidates[i], measureSizes, isCancelled))
            apps.push_back(std::move(*app));
        if (progress) progress(static_cast<std::int64_t>(i) + 1, total);
    }
    sortByName(apps);
    return apps;
}

std::vector<Leftover> AppInventory::leftovers(const std::string& bundleIdentifier, const std::string& appName,
                                              const std::vector<std::string>& otherIdentifiers,
                                              const CancelTest& isCancelled) const {
    return LeftoverSearch{home, bundleIdentifier, appName, otherIdentifiers}.run(isCancelled);
}

std::vector<Leftover> AppInventory::leftovers(const InstalledApp& app,
                                              const std::vector<InstalledApp>& installed,
                                              const CancelTest& isCancelled) const {
    return LeftoverSearch::forApp(home, app, installed).run(isCancelled);
}

} // namespace sorvane
