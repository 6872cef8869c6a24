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

} // namespace sorvane::StartupItems
