#pragma once

#include <chrono>
#include <optional>
#include <ranges>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sorvane {

// Which copy of a set of duplicates stays, what is pre-selected, and what a selection removes. Generic
// over the member type, so duplicate files and similar photos share one rule; nothing here touches the disk.
struct DuplicateSelection {
    using Date = std::chrono::system_clock::time_point;

    // Strict weak order for a stable sort: copies outside Downloads and Desktop first, then shorter paths
    // (user-perceived characters), then older files, an undated file counting as the distant future.
    [[nodiscard]] static bool keeperFirst(std::string_view pathA, const std::optional<Date>& modifiedA,
                                          std::string_view pathB, const std::optional<Date>& modifiedB,
                                          std::span<const std::string> transientFolders = {});

    // A path passing through a folder named exactly "Downloads" or "Desktop", or inside one of
    // `transientFolders` (the user's localised ones).
    [[nodiscard]] static bool isTransient(std::string_view path, std::span<const std::string> transientFolders = {});

    // Every member but the first of each group.
    template <class Groups, class IdentifierOf>
    [[nodiscard]] static std::set<std::string> defaultSelection(const Groups& groups,
                                                                IdentifierOf&& identifierOf) {
        std::set<std::string> selection;
        for (const auto& group : groups) {
            for (const auto& member : group | std::views::drop(1))
                selection.insert(std::string(identifierOf(member)));
        }
        return selection;
    }

    // The selected identifiers, group by group, never a whole group: when every distinct member of a group
    // is selected its first member stays.
    template <class Groups, class IdentifierOf>
    [[nodiscard]] static std::vector<std::string>
    selectedPaths(const Groups& groups, const std::set<std::string>& selection, IdentifierOf&& identifierOf) {
        std::vector<std::string> result;
        for (const auto& group : groups) {
            std::vector<std::string> distinct;
            std::unordered_set<std::string> seen;
            for (const auto& member : group) {
                std::string identifier(identifierOf(member));
                if (seen.insert(identifier).second) distinct.push_back(std::move(identifier));
            }
            std::vector<std::string> chosen;
            for (const auto& identifier : distinct) {
                if (selection.contains(identifier)) chosen.push_back(identifier);
            }
            const bool wholeGroup = !chosen.empty() && chosen.size() == distinct.size();
            for (auto& identifier : chosen | std::views::drop(wholeGroup ? 1 : 0))
                result.push_back(std::move(identifier));
        }
        return result;
    }
};

} // namespace sorvane
