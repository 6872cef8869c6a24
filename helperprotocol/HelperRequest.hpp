/*
 * Models a request as a variant with one struct per kind, made by the static factories and read
 * back through kind() and the payload. The enumerators, the variant's alternatives and the names
 * in EnumTraits run in parallel, and kind() depends on that order. A new kind therefore takes the
 * same position in all three, and needs a factory and a case in from_json; if it has fields,
 * payloadJson needs a branch as well.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/RawEnum.hpp"

namespace sorvane {

// One request the helper serves. On the wire it is an object with one member named after the case.
struct HelperRequest {
    // In declaration order; the order of `Payload` follows it.
    enum class Kind {
        ping,
        removeItems,
        flushDNSCache,
        reindexSpotlight,
        runPeriodicScripts,
        thinLocalSnapshots,
        purgeMemory,
        removeLaunchItem,
        readDriveHealth,
    };

    struct Ping {
        // The alternatives each define equality because the comparison of whole requests compares
        // the variants, which needs it. Two values of an empty struct are equal, so for these the
        // kind alone decides.
        friend bool operator==(const Ping&, const Ping&) = default;
    };
    struct RemoveItems {
        std::vector<std::string> paths;
        // Left alone this is false, not a dry run. The factories give the flag no default, so
        // their callers have to choose.
        bool dryRun = false;
        friend bool operator==(const RemoveItems&, const RemoveItems&) = default;
    };
    struct FlushDNSCache {
        friend bool operator==(const FlushDNSCache&, const FlushDNSCache&) = default;
    };
    struct ReindexSpotlight {
        friend bool operator==(const ReindexSpotlight&, const ReindexSpotlight&) = default;
    };
    struct RunPeriodicScripts {
        friend bool operator==(const RunPeriodicScripts&, const RunPeriodicScripts&) = default;
    };
    struct ThinLocalSnapshots {
        friend bool operator==(const ThinLocalSnapshots&, const ThinLocalSnapshots&) = default;
    };
    struct PurgeMemory {
        friend bool operator==(const PurgeMemory&, const PurgeMemory&) = default;
    };
    struct RemoveLaunchItem {
        std::string plistPath;
        bool dryRun = false;
        friend bool operator==(const RemoveLaunchItem&, const RemoveLaunchItem&) = default;
    };
    // Reads only: the health log of the drive that holds "/", which takes root to fetch.
    struct ReadDriveHealth {
        friend bool operator==(const ReadDriveHealth&, const ReadDriveHealth&) = default;
    };

    using Payload = std::variant<Ping, RemoveItems, FlushDNSCache, ReindexSpotlight, RunPeriodicScripts,
                                 ThinLocalSnapshots, PurgeMemory, RemoveLaunchItem, ReadDriveHealth>;

    // A default-constructed request holds the first alternative, so its kind is ping.
    Payload payload;

    static HelperRequest ping() { return {Ping{}}; }
    // The list is taken by value and moved on, so a caller that gives up its own list pays for no
    // copy.
    static HelperRequest removeItems(std::vector<std::string> paths, bool dryRun) {
        return {RemoveItems{std::move(paths), dryRun}};
    }
    static HelperRequest flushDNSCache() { return {FlushDNSCache{}}; }
    static HelperRequest reindexSpotlight() { return {ReindexSpotlight{}}; }
    static HelperRequest runPeriodicScripts() { return {RunPeriodicScripts{}}; }
    static HelperRequest thinLocalSnapshots() { return {ThinLocalSnapshots{}}; }
    static HelperRequest purgeMemory() { return {PurgeMemory{}}; }
    static HelperRequest removeLaunchItem(std::string plistPath, bool dryRun) {
        return {RemoveLaunchItem{std::move(plistPath), dryRun}};
    }
    static HelperRequest readDriveHealth() { return {ReadDriveHealth{}}; }

    // The variant's index is the enumerator's value: RemoveLaunchItem is the eighth alternative,
    // index 7, and Kind::removeLaunchItem is 7 too. Reordering one list alone would give wrong
    // kinds without a build error.
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(payload.index()); }

    friend bool operator==(const HelperRequest&, const HelperRequest&) = default;
};

template <> struct EnumTraits<HelperRequest::Kind> {
    static constexpr std::string_view typeName = "HelperRequest";
    // These texts are what travels, so changing one changes the protocol even when the enumerator
    // keeps its name.
    static constexpr std::array<std::string_view, 9> names{"ping",
                                                           "removeItems",
                                                           "flushDNSCache",
                                                           "reindexSpotlight",
                                                           "runPeriodicScripts",
                                                           "thinLocalSnapshots",
                                                           "purgeMemory",
                                                           "removeLaunchItem",
                                                           "readDriveHealth"};
};
// Compares the counts only: a tenth alternative without a tenth name stops the build, but two
// swapped names do not.
static_assert(EnumTraits<HelperRequest::Kind>::names.size() == std::variant_size_v<HelperRequest::Payload>);

void to_json(nlohmann::json& j, const HelperRequest& request);
void from_json(const nlohmann::json& j, HelperRequest& request);

} // namespace sorvane
