// The privacy and breach-check screens in the running application, outside inert mode so the clean
// really moves the fixture home's browser traces to its Trash: open the section, scan, tick, remove, and
// the traces are in the Trash with an activity-log entry. The breach check asks a loopback server. Both
// screens are shot in both appearances and both languages.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>

#include <QQuickItem>

#include <gtest/gtest.h>

#include "app/privacy/BreachPresenter.hpp"
#include "app/privacy/PrivacyPresenter.hpp"
#include "breaches/CurlJsonTransport.hpp"
#include "tests/app/running/RunningApp.hpp"
#include "tests/breaches/LoopbackServer.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

// Drives the privacy section by the object names of its items, on a home folder shared with other
// tests. The constructor keeps a copy of the activity log and the destructor puts it back, so a
// test may add log entries and browser files freely. Fixture files must be written before the
// section is opened, because the tests press no scan button and simply wait for the results that
// follow the opening.
class PrivacyScreenTest : public RunningApp {
protected:
    PrivacyScreenTest() : RunningApp(Live{}) {
        model().setLanguage(AppLanguage::english);
        // Read before a test can add an entry, and in binary so that the destructor writes back
        // the same bytes.
        std::ifstream in(logFile(), std::ios::binary);
        seededLog.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The home is shared with the other tests of this program, which count on the seeded log.
    ~PrivacyScreenTest() override {
        // This body runs before the base class is torn down, so the model behind logFile() can
        // still be used. Removing a folder that was never created is no error, which the breach
        // test relies on, as it writes no browser files.
        fs::remove_all(fs::path(runningHome()) / ".mozilla");
        fs::remove_all(fs::path(runningHome()) / ".config/chromium");
        std::ofstream(logFile(), std::ios::binary | std::ios::trunc) << seededLog;
    }
    std::string logFile() { return model().activityLog().file.string(); }

    // Up to 1000 rounds of 10 ms, about ten seconds. QTest::qWait keeps the event loop running, so
    // results from background work can arrive, where a plain sleep would hold them back. A
    // condition already true costs no wait, and the last call counts one that came true in the
    // final round.
    static bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 1000 && !condition(); ++i) QTest::qWait(10);
        return condition();
    }
    // Goes from the visible "screen.<section>" item to the view in its "item" property and on to
    // that view's "presenter". A missing step or a presenter of another type gives null, so
    // callers assert on the result before using it.
    template <class Presenter> Presenter* page(const QString& section) const {
        QQuickItem* screen = visibleItem(QStringLiteral("screen.") + section);
        auto* view = screen ? screen->property("item").value<QObject*>() : nullptr;
        return view ? qobject_cast<Presenter*>(view->property("presenter").value<QObject*>()) : nullptr;
    }
    // The content is filler, not a real database; only the path and the size matter to these
    // tests.
    static void write(const fs::path& file, std::size_t bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << std::string(bytes, 'x');
    }
    // Every appearance and language, named "<name>-<appearance>[-zh-Hans]".
    void shootAll(const QString& name) {
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
            model().setLanguage(language);
            for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
                model().setTheme(theme);
                settle();
                // The language suffix is added for Chinese only: "privacy-list" gives
                // "privacy-list-light" in English and "privacy-list-light-zh-Hans" in Chinese.
                shot(name + u'-' + (theme == AppTheme::light ? "light" : "dark") +
                     (language == AppLanguage::english ? "" : "-zh-Hans"));
            }
        }
        // Later checks compare English text such as "2 items removed", so the language must be
        // back before the test goes on.
        model().setLanguage(AppLanguage::english);
        model().setTheme(AppTheme::light);
        settle();
    }
    // The lookup service on the loopback, spoken to without TLS.
    void useServer(const LoopbackServer& server) {
        // The lambda holds its own copy of the URL, but the server must still outlive the checks
        // sent to it. Calling this again replaces the factory, which lets one test move from
        // server to server while the application keeps running.
        model().privacy()->setBreachClientFactory([url = server.url("/api/breaches")](const CancelTest&) {
            return BreachClient(std::make_shared<CurlJsonTransport>(CurlJsonTransport::Options{.httpsOnly = false}),
                                url, RetryPolicy{}, [](double) {}, [] { return 0.0; });
        });
    }

    std::string seededLog;
};

TEST_F(PrivacyScreenTest, ScanTickRemoveSendsTheTracesToTheTrash) {
    const fs::path home = runningHome();
    const fs::path firefox = home / ".mozilla/firefox/ab12cd.default-esr";
    const fs::path chromium = home / ".config/chromium/Default";
    write(firefox / "cookies.sqlite", 40'000);
    write(firefox / "formhistory.sqlite", 20'000);
    write(firefox / "places.sqlite", 10'000); // bookmarks and history stay
    write(chromium / "History", 30'000);
    write(chromium / "Network/Cookies", 30'000);

    click(item(QStringLiteral("sidebarRow.privacy")));
    ASSERT_EQ(model().section(), AppSection::privacy);
    auto* presenter = page<PrivacyPresenter>(QStringLiteral("privacy"));
    ASSERT_NE(presenter, nullptr);
    // Both conditions are needed: the list must be showing and the scan over, or rows could still
    // change under the clicks and shots.
    ASSERT_TRUE(waitFor([&] { return presenter->listState() == "results" && !presenter->scanning(); }));
    settle();
    EXPECT_NE(visibleItem(QStringLiteral("ownerSection.firefox")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("ownerSection.chromium")), nullptr);
    QQuickItem* remove = visibleItem(QStringLiteral("remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled());
    shootAll(QStringLiteral("privacy-list"));

    // One rule from each browser is ticked and another of the same browser is left alone, so the
    // test also shows that a clean does not spread to a browser's other traces.
    for (const char* rule : {"privacy.firefox.cookies", "privacy.chromium.history"}) {
        QQuickItem* row = visibleItem(QStringLiteral("privacyRow.") + rule);
        ASSERT_NE(row, nullptr) << rule;
        // Each row says how much its rule found.
        QQuickItem* size = find(row, QStringLiteral("size"), true);
        ASSERT_NE(size, nullptr) << rule;
        EXPECT_TRUE(size->property("text").toString().endsWith(QStringLiteral("KB"))) << rule;
        click(find(row, QStringLiteral("switch"), true));
    }
    // Exact equality also proves that nothing was selected beforehand.
    EXPECT_EQ(model().privacy()->selectedPrivacyRules(),
              (std::unordered_set<std::string>{"privacy.firefox.cookies", "privacy.chromium.history"}));
    EXPECT_TRUE(remove->isEnabled());

    // Counted just before the click, so the one extra entry expected below can come only from the
    // clean.
    const auto entriesBefore = model().activityLog().entries().size();
    click(remove);
    ASSERT_TRUE(waitFor([&] { return !presenter->doneText().isEmpty() && !presenter->scanning(); }));
    settle();
    EXPECT_EQ(presenter->doneText(), "2 items removed");
    EXPECT_NE(visibleItem(QStringLiteral("openTrash")), nullptr);

    // XDG_DATA_HOME must be set, or this path would start at the file system root. Looking up by
    // bare file name is enough because "cookies.sqlite" and "History" differ.
    const fs::path trash = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash/files";
    for (const fs::path& gone : {firefox / "cookies.sqlite", chromium / "History"}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
        EXPECT_TRUE(fs::exists(trash / gone.filename())) << gone;
    }
    for (const fs::path& kept : {firefox / "formhistory.sqlite", firefox / "places.sqlite", chromium / "Network/Cookies"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    const auto entries = model().activityLog().entries();
    // One clean writes one entry, even across two browsers; its two removed items are the cookies
    // file and the history file. The assertion also guarantees that back() has an entry to return.
    ASSERT_EQ(entries.size(), entriesBefore + 1);
    EXPECT_EQ(entries.back().kind, "privacy");
    EXPECT_EQ(entries.back().removedItems, 2);
    shootAll(QStringLiteral("privacy-cleaned"));
}

TEST_F(PrivacyScreenTest, TheBreachTabChecksOnceOnReturnShowsEachOutcomeAndCancels) {
    click(item(QStringLiteral("sidebarRow.privacy")));
    ASSERT_EQ(model().section(), AppSection::privacy);
    QQuickItem* tab = visibleItem(QStringLiteral("tab.breaches"));
    ASSERT_NE(tab, nullptr);
    auto* label = tab->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), "Breach Check");
    click(tab);
    ASSERT_EQ(model().section(), AppSection::breaches);
    // The breach check is a section of its own in the model, yet it keeps the title of the privacy
    // screen it is a tab of.
    EXPECT_EQ(heroTitle(), "Privacy");
    auto* presenter = page<BreachPresenter>(QStringLiteral("breaches"));
    ASSERT_NE(presenter, nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("idleCard")), nullptr);
    shootAll(QStringLiteral("breach-empty"));

    const std::string body = R"([
      {"name":"Forum","title":"forum of examples","domain":"forum.example","date":"2019-05-01",
       "dataClasses":["Email addresses","Passwords","Usernames","IP addresses","Dates of birth","Genders"],"count":3},
      {"name":"Shop","title":"Shop","domain":"shop.example","date":"2021-11-20","dataClasses":["Email addresses"],"count":9}])";
    LoopbackServer server(LoopbackServer::reply(200, body));
    useServer(server);

    QQuickItem* field = visibleItem(QStringLiteral("emailField"));
    ASSERT_NE(field, nullptr);
    click(field);
    for (const char c : std::string("  Reader@Example.com ")) QTest::keyClick(window, c);
    settle();
    EXPECT_TRUE(visibleItem(QStringLiteral("check"))->isEnabled());
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return presenter->resultState() == "found" && !presenter->working(); }));
    settle();
    // Exactly one request shows that Return starts a single check.
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_NE(server.requests().front().find(R"("email":"reader@example.com")"), std::string::npos);
    EXPECT_NE(visibleItem(QStringLiteral("advice")), nullptr);
    QQuickItem* forum = visibleItem(QStringLiteral("breachRow.Forum"));
    ASSERT_NE(forum, nullptr);
    // The monogram is a capital although the title begins with a small "f", and the year is cut
    // from "2019-05-01". The row itself is found by the entry's "name", not its title.
    EXPECT_EQ(find(forum, QStringLiteral("monogram"), true)->property("text").toString(), "F");
    EXPECT_EQ(find(forum, QStringLiteral("year"), true)->property("text").toString(), "2019");
    EXPECT_NE(find(forum, QStringLiteral("passwordTag"), true), nullptr);
    shootAll(QStringLiteral("breach-found"));

    // The service fails: the error line over the kept report.
    LoopbackServer failing(LoopbackServer::reply(503, ""));
    useServer(failing);
    // The address is not typed again; the field still holds it from the first check.
    click(visibleItem(QStringLiteral("check")));
    ASSERT_TRUE(waitFor([&] { return !presenter->errorText().isEmpty() && !presenter->working(); }));
    settle();
    EXPECT_NE(visibleItem(QStringLiteral("errorLine")), nullptr);
    EXPECT_EQ(presenter->resultState(), "found");
    shootAll(QStringLiteral("breach-error"));

    // A service that never answers: Cancel beside the field ends the check at once, without an error.
    LoopbackServer silent(std::string{});
    useServer(silent);
    click(visibleItem(QStringLiteral("check")));
    ASSERT_TRUE(waitFor(
        [&] { return presenter->working() && visibleItem(QStringLiteral("cancelCheck")) != nullptr; }));
    // Waits until the request has reached the server, so that Cancel interrupts a check truly
    // under way and not one still about to be sent.
    ASSERT_TRUE(waitFor([&] { return !silent.requests().empty(); }));
    shot(QStringLiteral("breach-working"));
    click(visibleItem(QStringLiteral("cancelCheck")));
    // Checked without waitFor, since the cancel must take effect with the click and not when the
    // request runs out. The empty error text also shows that the message from the failed check
    // before is gone, while the report found first is still kept.
    EXPECT_FALSE(presenter->working());
    EXPECT_TRUE(presenter->errorText().isEmpty());
    EXPECT_EQ(visibleItem(QStringLiteral("cancelCheck")), nullptr);
    EXPECT_EQ(presenter->resultState(), "found");
}

} // namespace
} // namespace sorvane::testing
