/*
 * Maps sections to areas and back, and names the text keys and symbols of both. The arrays below
 * are the one source of the grouping: sections picks an area's array, and the entry section, the
 * tabs and the reverse lookup in areaOf are all worked out from it. Moving a section to another
 * area therefore means moving it between arrays.
 */
#include "app/shell/AppArea.hpp"

#include <algorithm>

namespace sorvane {
namespace {

using enum AppSection;

// The arrays have static storage, so the spans handed out over them never dangle. Their order is
// the page order, and the first element is the area's entry.
constexpr std::array homeSections{checkup, report, diskHealth};
constexpr std::array spaceSections{junk, bigFiles, duplicates, similarPhotos, spaceMap};
constexpr std::array speedSections{memory, startup, tuneUp};
constexpr std::array appsSections{uninstall, extensions};
constexpr std::array privacySections{privacy, breaches};
constexpr std::array settingsSections{settings};

QString rawText(auto value) {
    const std::string_view raw = toRaw(value);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

std::span<const AppSection> sections(AppArea area) {
    switch (area) {
    case AppArea::home: return homeSections;
    case AppArea::space: return spaceSections;
    case AppArea::speed: return speedSections;
    case AppArea::apps: return appsSections;
    case AppArea::privacy: return privacySections;
    case AppArea::settings: return settingsSections;
    }
    return homeSections;
}

AppSection entrySection(AppArea area) {
    return sections(area).front();
}

std::span<const AppSection> tabSections(AppArea area) {
    if (area == AppArea::home) return {};
    const auto list = sections(area);
    // A strip with one tab offers no choice: settings gives an empty span, while privacy gives
    // both its sections.
    return list.size() < 2 ? std::span<const AppSection>{} : list;
}

AppArea areaOf(AppSection section) {
    for (const AppArea area : allCases<AppArea>()) {
        if (std::ranges::find(sections(area), section) != sections(area).end()) return area;
    }
    // A section missing from every array would land here and count as part of home, so a new
    // section has to be added to one of them.
    return AppArea::home;
}

std::string_view symbolName(AppArea area) {
    switch (area) {
    case AppArea::home: return "house";
    case AppArea::space: return "chart.pie";
    case AppArea::speed: return "bolt";
    case AppArea::apps: return "square.grid.2x2";
    case AppArea::privacy: return "shield";
    case AppArea::settings: return "slider.horizontal.3";
    }
    return "house";
}

QString navKey(AppSection section) {
    return QStringLiteral("nav.") + rawText(section);
}

QString areaKey(AppArea area) {
    return QStringLiteral("area.") + rawText(area);
}

QString tabKey(AppSection section) {
    switch (section) {
    case duplicates: return QStringLiteral("tab.duplicates");
    case spaceMap: return QStringLiteral("tab.map");
    case privacy: return QStringLiteral("tab.browsers");
    // So spaceMap gives "tab.map", while junk falls through to "nav.junk".
    default: return navKey(section);
    }
}

QString hubTitleKey(AppSection section) {
    const AppArea area = areaOf(section);
    // For example, junk gives "area.space" and report gives "nav.report".
    return area == AppArea::home ? navKey(section) : areaKey(area);
}

} // namespace sorvane
