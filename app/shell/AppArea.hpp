#pragma once

#include <array>
#include <span>
#include <string_view>

#include <QString>

#include "app/shell/AppSection.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

// A group of sections: one sidebar row and one page. Nothing stores the current area; it is always the
// area of the shown section.
enum class AppArea { home, space, speed, apps, privacy, settings };

template <> struct EnumTraits<AppArea> {
    static constexpr std::array<std::string_view, 6> names{"home", "space",   "speed",
                                                           "apps", "privacy", "settings"};
};

// The area's sections in page order; never empty, and the first is where the sidebar leads.
std::span<const AppSection> sections(AppArea area);
AppSection entrySection(AppArea area);
// The tabs of the area's page: none for home, whose other sections are reached from the checkup screen,
// and none for an area of one section.
std::span<const AppSection> tabSections(AppArea area);
// The area whose list holds the section.
AppArea areaOf(AppSection section);

// The sidebar lists these areas in this order, then the settings row on its own.
inline constexpr std::array<AppArea, 5> sidebarAreas{AppArea::home, AppArea::space, AppArea::speed,
                                                     AppArea::apps, AppArea::privacy};
// The system symbol beside the area's name in the sidebar.
std::string_view symbolName(AppArea area);

// Text keys: "nav.<section>", "area.<area>".
QString navKey(AppSection section);
QString areaKey(AppArea area);
// A tab's label; three sections have a shorter one than their page name.
QString tabKey(AppSection section);
// The title of the area page that shows the section: the area's name, except on the home area, whose
// pages are titled by their section.
QString hubTitleKey(AppSection section);

} // namespace sorvane
