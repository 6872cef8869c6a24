#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"
#include "helperprotocol/HelperRequest.hpp"

namespace sorvane {

// The maintenance tasks the helper runs, in the order the tune-up screen runs them. The raw texts key
// each task's phase and its texts ("tuneUp.<raw>").
enum class TuneUpTask { dns, spotlight, periodic, snapshots, purge };

template <> struct EnumTraits<TuneUpTask> {
    static constexpr std::array<std::string_view, 5> names{"dns", "spotlight", "periodic", "snapshots",
                                                           "purge"};
};

[[nodiscard]] inline HelperRequest requestFor(TuneUpTask task) {
    switch (task) {
    case TuneUpTask::dns: return HelperRequest::flushDNSCache();
    case TuneUpTask::spotlight: return HelperRequest::reindexSpotlight();
    case TuneUpTask::periodic: return HelperRequest::runPeriodicScripts();
    case TuneUpTask::snapshots: return HelperRequest::thinLocalSnapshots();
    case TuneUpTask::purge: return HelperRequest::purgeMemory();
    }
    return HelperRequest::flushDNSCache();
}

} // namespace sorvane
