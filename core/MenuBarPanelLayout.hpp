#pragma once

namespace sorvane {

// How tall the menu-bar panel's content is and how many top applications fit under it.
struct MenuBarPanelLayout {
    static constexpr double maxHeight = 640; // points, with the longer list of applications
    static constexpr int fullAppRows = 5;    // when everything fits
    static constexpr int compactAppRows = 3; // when it does not

    struct Result {
        int appRows = fullAppRows;
        double contentHeight = 0; // points, without the header and the list of applications

        friend bool operator==(const Result&, const Result&) = default;
    };

    // A negative number of tile rows counts as none.
    [[nodiscard]] static Result compute(bool showsJunkSuggestion, int tileRows, bool showsHint);
};

} // namespace sorvane
