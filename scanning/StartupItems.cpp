/*
 * Picks items out of a scanned list by status, and tells whether a removal touched one of them.
 * The three selections share `filtered`, which copies the matches and leaves the given list as it
 * was.
 */
#include "scanning/StartupItems.hpp"

#include <algorithm>
#include <iterator>

namespace sorvane::StartupItems {
namespace {

template <class Predicate>
std::vector<StartupItem> filtered(const std::vector<StartupItem>& items, Predicate keep) {
    std::vector<StartupItem> result;
    std::ranges::copy_if(items, std::back_inserter(result), keep);
    return result;
}

} // namespace

std::vector<StartupItem> suspicious(const std::vector<StartupItem>& items) {
    return filtered(items,
                    [](const StartupItem& item) { return item.status == StartupItem::Status::suspicious; });
}

std::vector<StartupItem> broken(const std::vector<StartupItem>& items) {
    return filtered(items,
                    [](const StartupItem& item) { return item.status == StartupItem::Status::broken; });
}

std::vector<StartupItem> removableBroken(const std::vector<StartupItem>& items, bool helperEnabled) {
    return filtered(items, [helperEnabled](const StartupItem& item) {
        return item.status == StartupItem::Status::broken && (helperEnabled || !item.isSystemWide());
    });
}

bool touchedBy(const std::vector<StartupItem>& items, const std::vector<std::string>& paths) {
    // The match must end at a whole path component: removing "/a/b" takes "/a/b/c" away but not
    // "/a/bc", where the character after the prefix is 'c' and not '/'. A removed folder must come
    // without a trailing slash, or the files inside it are not recognised.
    const auto within = [](const std::string& file, const std::string& removed) {
        return file == removed ||
               (file.size() > removed.size() && file.starts_with(removed) && file[removed.size()] == '/');
    };
    return std::ranges::any_of(items, [&](const StartupItem& item) {
        return std::ranges::any_of(paths, [&](const std::string& removed) {
            return within(item.plistPath, removed) ||
                   std::ranges::any_of(item.links, [&](const std::string& link) { return within(link, removed); });
        });
    });
}

} // namespace sorvane::StartupItems
