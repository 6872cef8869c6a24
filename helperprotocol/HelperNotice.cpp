/*
 * Writes a notice as a JSON object with the single member "notice" and accepts only that shape
 * back, so other frames give none.
 */
#include "helperprotocol/HelperNotice.hpp"

#include <nlohmann/json.hpp>

namespace sorvane::HelperNotices {

namespace {

constexpr std::string_view waiting = "waitingForApproval";
constexpr std::string_view approved = "approved";

} // namespace

std::string encode(HelperNotice notice) {
    return nlohmann::json{{"notice", notice == HelperNotice::waitingForApproval ? waiting : approved}}.dump();
}

std::optional<HelperNotice> decode(std::string_view frame) {
    // The false turns exceptions off: text that does not parse gives a discarded value, which is
    // no object and fails the next test.
    const auto json = nlohmann::json::parse(frame, nullptr, false);
    if (!json.is_object() || json.size() != 1 || !json.contains("notice") || !json["notice"].is_string())
        return std::nullopt;
    const auto& text = json["notice"].get_ref<const std::string&>();
    if (text == waiting) return HelperNotice::waitingForApproval;
    if (text == approved) return HelperNotice::approved;
    return std::nullopt;
}

} // namespace sorvane::HelperNotices
