/*
 * Pins the navigation tables and the presenters that rest on them. The first tests check free
 * functions that map sections, areas, raw texts and title keys to each other. The model tests then
 * either set a section on an AppModel and read what a presenter makes of it, or act through a
 * presenter and read the section back, so the model's section is the state that ties them
 * together. The last tests check the attention rule as a function and then through the sidebar's
 * signal.
 */
#include <vector>

#include "app/shell/AppArea.hpp"
#include "app/shell/AreaHubPresenter.hpp"
#include "app/shell/SidebarPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::SignalCount;
using enum AppSection;

// A span has no equality operator, so it is copied into a vector that EXPECT_EQ can compare.
std::vector<AppSection> list(std::span<const AppSection> sections) {
    return {sections.begin(), sections.end()};
}

TEST(Navigation, SectionsAndAreasKeepTheirOrderAndExactRawTexts) {
    const auto sections = allCases<AppSection>();
    // A new section or area must raise these counts, and one put before breaches also shifts the
    // index checked next.
    ASSERT_EQ(sections.size(), 16u);
    EXPECT_EQ(toRaw(sections[3]), "breaches");
    EXPECT_EQ(toRaw(similarPhotos), "similarPhotos");
    EXPECT_EQ(toRaw(settings), "settings");
    EXPECT_EQ(allCases<AppArea>().size(), 6u);
    EXPECT_EQ(fromRaw<AppSection>("diskHealth"), diskHealth);
    // Raw texts match exactly: other letter case, a trailing space, the empty text and the name of
    // an area that is no section all give nullopt.
    for (const char* text : {"DiskHealth", "diskhealth", "home", "", "settings "})
        EXPECT_EQ(fromRaw<AppSection>(text), std::nullopt) << text;
    EXPECT_EQ(fromRaw<AppArea>("space"), AppArea::space);
    EXPECT_EQ(fromRaw<AppArea>("junk"), std::nullopt);
}

TEST(Navigation, EverySectionLiesInExactlyOneArea) {
    for (const AppSection section : allCases<AppSection>()) {
        // Counts on after a match, so a section listed twice gives 2 and fails just as one left
        // out gives 0.
        int lists = 0;
        for (const AppArea area : allCases<AppArea>()) {
            for (const AppSection member : sections(area)) lists += member == section ? 1 : 0;
        }
        EXPECT_EQ(lists, 1) << toRaw(section);
    }
    EXPECT_EQ(areaOf(breaches), AppArea::privacy);
    EXPECT_EQ(areaOf(privacy), AppArea::privacy);
    EXPECT_EQ(areaOf(settings), AppArea::settings);
    EXPECT_EQ(areaOf(report), AppArea::home);
    EXPECT_EQ(areaOf(tuneUp), AppArea::speed);
}

TEST(Navigation, AreaTable) {
    struct Case {
        AppArea area;
        std::vector<AppSection> sections;
        std::vector<AppSection> tabs;
        const char* symbol;
    };
    // The section lists hold 3, 5, 3, 2, 2 and 1 entries, which makes the 16 sections. Tabs repeat
    // the sections in the same order, except for home and settings, which have none.
    const Case cases[] = {
        {AppArea::home, {checkup, report, diskHealth}, {}, "house"},
        {AppArea::space,
         {junk, bigFiles, duplicates, similarPhotos, spaceMap},
         {junk, bigFiles, duplicates, similarPhotos, spaceMap},
         "chart.pie"},
        {AppArea::speed, {memory, startup, tuneUp}, {memory, startup, tuneUp}, "bolt"},
        {AppArea::apps, {uninstall, extensions}, {uninstall, extensions}, "square.grid.2x2"},
        {AppArea::privacy, {privacy, breaches}, {privacy, breaches}, "shield"},
        {AppArea::settings, {settings}, {}, "slider.horizontal.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.area));
        EXPECT_EQ(list(sections(c.area)), c.sections);
        // The first section of the list is the one an area opens with, so reordering a list also
        // changes where a click in the sidebar leads.
        EXPECT_EQ(entrySection(c.area), c.sections.front());
        EXPECT_EQ(list(tabSections(c.area)), c.tabs);
        EXPECT_EQ(symbolName(c.area), c.symbol);
    }
}

TEST(Navigation, TitleAndTabKeys) {
    struct Case {
        AppSection section;
        const char* title;
        const char* tab;
    };
    // A section titled by its area needs the tab key to tell it from its neighbours. Report and
    // disk health are titled by themselves, so both keys are the same. Settings takes its area's
    // title although it has no tabs.
    const Case cases[] = {
        {junk, "area.space", "nav.junk"},
        {duplicates, "area.space", "tab.duplicates"},
        {similarPhotos, "area.space", "nav.similarPhotos"},
        {spaceMap, "area.space", "tab.map"},
        {privacy, "area.privacy", "tab.browsers"},
        {uninstall, "area.apps", "nav.uninstall"},
        {tuneUp, "area.speed", "nav.tuneUp"},
        {settings, "area.settings", "nav.settings"},
        {report, "nav.report", "nav.report"},
        {diskHealth, "nav.diskHealth", "nav.diskHealth"},
        {breaches, "area.privacy", "nav.breaches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.section));
        EXPECT_EQ(hubTitleKey(c.section), c.title);
        EXPECT_EQ(tabKey(c.section), c.tab);
    }
}

// A model whose localizer answers every key with the key itself, so the presenters' texts show the keys.
class NavigationModelTest : public AppModelTest {
protected:
    // The factory is replaced before the services move into the model. Each call builds a new
    // model, which lets a test look at a fresh start beside a model already in use.
    std::unique_ptr<AppModel> keyModel() {
        auto s = services();
        s.makeLocalizer = [](AppLanguage) { return Localizer(); };
        return std::make_unique<AppModel>(std::move(s));
    }
};

TEST_F(NavigationModelTest, SectionStartsAtTheCheckupAndNotifiesOnlyOnChange) {
    const auto model = keyModel();
    EXPECT_EQ(model->section(), checkup);
    SignalCount changed(model.get(), &AppModel::sectionChanged);
    // Neither call changes anything: the checkup is already shown, and "Junk" with a capital is no
    // raw text, so it is ignored.
    model->setSection(checkup);
    model->setSectionRaw(QStringLiteral("Junk"));
    EXPECT_EQ(changed.count(), 0);
    // The raw text makes the one change. Setting the same section again by its enum value adds no
    // second signal.
    model->setSectionRaw(QStringLiteral("junk"));
    model->setSection(junk);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->sectionRaw(), "junk");
    // Not kept between launches.
    EXPECT_EQ(keyModel()->section(), checkup);
}

// Takes one field out of every tab, in order. A missing field comes out as an empty string, so a
// misspelt field name shows up as a failed comparison.
QStringList texts(const QVariantList& tabs, const char* field) {
    QStringList out;
    for (const QVariant& tab : tabs) out.append(tab.toMap().value(QString::fromLatin1(field)).toString());
    return out;
}

TEST_F(NavigationModelTest, AreaPageOfEachSection) {
    const auto model = keyModel();
    // Declared after the model and so destroyed before it: the model the hub was given outlives
    // it.
    AreaHubPresenter hub;
    hub.setModel(model.get());
    struct Case {
        AppSection section;
        const char* title;
        const char* back;
        QStringList labels;
        int selected;
    };
    const QStringList spaceTabs{"nav.junk", "nav.bigFiles", "tab.duplicates", "nav.similarPhotos", "tab.map"};
    // The selected tab counts from 0, so similarPhotos, fourth in its area, is 3, and pages
    // without tabs give -1. Only the two pages of the home area have a back label here, since no
    // tab leads away from them.
    const Case cases[] = {
        {junk, "area.space", "", spaceTabs, 0},
        {similarPhotos, "area.space", "", spaceTabs, 3},
        {report, "nav.report", "nav.home", {}, -1},
        {diskHealth, "nav.diskHealth", "nav.home", {}, -1},
        {privacy, "area.privacy", "", {"tab.browsers", "nav.breaches"}, 0},
        {breaches, "area.privacy", "", {"tab.browsers", "nav.breaches"}, 1},
        {AppSection::settings, "area.settings", "", {}, -1},
        {extensions, "area.apps", "", {"nav.uninstall", "nav.extensions"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.section));
        // One hub goes through all the cases, so each row also checks that nothing of the page
        // before is left.
        model->setSection(c.section);
        EXPECT_EQ(hub.title(), c.title);
        EXPECT_EQ(hub.backLabel(), c.back);
        EXPECT_EQ(texts(hub.tabs(), "label"), c.labels);
        EXPECT_EQ(hub.selectedTab(), c.selected);
    }
}

TEST_F(NavigationModelTest, TabsAndBackLink) {
    const auto model = keyModel();
    AreaHubPresenter hub;
    hub.setModel(model.get());
    model->setSection(junk);
    // The counters start after the move to junk, so they see only what the tabs and links below
    // do.
    SignalCount sectionChanged(model.get(), &AppModel::sectionChanged);
    SignalCount pageChanged(&hub, &AreaHubPresenter::pageChanged);

    // The tab already shown and a text that names no section are both ignored without a signal.
    hub.selectTab(QStringLiteral("junk"));
    hub.selectTab(QStringLiteral("nothing"));
    EXPECT_EQ(sectionChanged.count(), 0);
    hub.selectTab(QStringLiteral("spaceMap"));
    EXPECT_EQ(model->section(), spaceMap);
    // The band and the strip stay while the tabs of one area are switched.
    EXPECT_EQ(pageChanged.count(), 0);

    // From the space area to a page of the home area the title and the tabs change, which is one
    // page change.
    model->setSection(report);
    EXPECT_EQ(pageChanged.count(), 1);
    hub.goHome();
    EXPECT_EQ(model->section(), checkup);
}

TEST_F(NavigationModelTest, SidebarSelectsTheAreaOfTheShownSection) {
    const auto model = keyModel();
    SidebarPresenter sidebar;
    sidebar.setModel(model.get());
    // Settings is left out of this list, yet it has a title and a symbol and can be selected like
    // the others.
    EXPECT_EQ(sidebar.areas(), QStringList({"home", "space", "speed", "apps", "privacy"}));
    EXPECT_EQ(sidebar.titles().value(QStringLiteral("settings")), "area.settings");
    EXPECT_EQ(sidebar.symbols().value(QStringLiteral("apps")), "square.grid.2x2");
    EXPECT_EQ(sidebar.attentionLabel(), "nav.attention");

    model->setSection(breaches);
    EXPECT_EQ(sidebar.selectedArea(), "privacy");
    SignalCount changed(model.get(), &AppModel::sectionChanged);
    // Selecting the area already shown keeps the section: breaches stays and does not fall back to
    // privacy, the area's first.
    sidebar.select(QStringLiteral("privacy"));
    EXPECT_EQ(changed.count(), 0);

    // The home area's pages have no tabs: its row is their way home.
    for (const AppSection page : {report, diskHealth}) {
        model->setSection(page);
        EXPECT_EQ(sidebar.selectedArea(), "home");
        sidebar.select(QStringLiteral("home"));
        EXPECT_EQ(model->section(), checkup) << toRaw(page);
    }
    // Within its own area bigFiles stays when space is selected. After the visits to speed and
    // settings, space opens at junk: the section last shown in an area is not remembered.
    model->setSection(bigFiles);
    sidebar.select(QStringLiteral("space"));
    EXPECT_EQ(model->section(), bigFiles);
    sidebar.select(QStringLiteral("speed"));
    EXPECT_EQ(model->section(), memory);
    EXPECT_EQ(sidebar.selectedArea(), "speed");
    sidebar.select(QStringLiteral("settings"));
    EXPECT_EQ(model->section(), AppSection::settings);
    sidebar.select(QStringLiteral("space"));
    EXPECT_EQ(model->section(), junk);
}

TEST(SidebarAttention, Rule) {
    using Status = StartupItem::Status;
    using Pressure = MemorySnapshot::Pressure;
    struct Case {
        const char* name;
        SidebarAttentionInputs inputs;
        bool space;
        bool speed;
    };
    // The line for junk is 100'000'000 bytes and includes that value: one byte less lights
    // nothing. Fields a row does not name keep their defaults, which light nothing either, as the
    // first row shows. One startup item that is broken or suspicious is enough for speed.
    const Case cases[] = {
        {"nothing", {}, false, false},
        {"no report", {.junkSelectedBytes = std::nullopt}, false, false},
        {"just below", {.junkSelectedBytes = 99'999'999}, false, false},
        {"at the line", {.junkSelectedBytes = 100'000'000}, true, false},
        {"fixed by the checkup", {.junkSelectedBytes = 5'000'000'000, .junkFixed = true}, false, false},
        {"all startup items fine", {.startupStatuses = {Status::ok, Status::ok}}, false, false},
        {"one broken", {.startupStatuses = {Status::ok, Status::broken}}, false, true},
        {"one suspicious", {.startupStatuses = {Status::suspicious}}, false, true},
        {"memory warning", {.memoryPressure = Pressure::warning}, false, true},
        {"memory critical", {.memoryPressure = Pressure::critical}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(needsAttention(AppArea::space, c.inputs), c.space);
        EXPECT_EQ(needsAttention(AppArea::speed, c.inputs), c.speed);
        // The other four areas stay dark whatever the inputs of the row are.
        for (const AppArea area : {AppArea::home, AppArea::apps, AppArea::privacy, AppArea::settings})
            EXPECT_FALSE(needsAttention(area, c.inputs));
    }
}

TEST(SidebarAttention, PresenterNotifiesWhenTheLitAreasChange) {
    SidebarPresenter sidebar;
    SignalCount changed(&sidebar, &SidebarPresenter::attentionChanged);
    // 10 bytes lie below the line, so the set of lit areas stays empty and no signal is sent,
    // although the inputs did change.
    sidebar.setAttentionInputs({.junkSelectedBytes = 10});
    EXPECT_EQ(changed.count(), 0);
    // Two areas light up from one call, and that gives one signal, not one for each area.
    sidebar.setAttentionInputs(
        {.junkSelectedBytes = 200'000'000, .memoryPressure = MemorySnapshot::Pressure::warning});
    EXPECT_EQ(sidebar.attention(), QStringList({"space", "speed"}));
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace sorvane
