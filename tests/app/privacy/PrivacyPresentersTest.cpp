// The privacy and breach-check pages' presenters over a real application model, its privacy model fed by
// a substitute scan and a substitute lookup service.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QTest>
#include <QVariantMap>

#include "app/privacy/BreachPresenter.hpp"
#include "app/model/TextFormatting.hpp"
#include "app/privacy/PrivacyPresenter.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane::testing {
namespace {

// Title, explanation and paths all derive from the id: group("a", "chromium", 2) has /h/a0 and
// /h/a1. Each item is one byte, so totals equal item counts. The in-use mark is a fixed "x"
// whatever the owner, and an unreadable group is normally given no items.
JunkGroup group(const std::string& id, std::optional<std::string> owner, int items, bool inUse = false,
                bool unreadable = false) {
    JunkGroup g;
    g.rule.id = id;
    g.rule.title = id + " title";
    g.rule.explanation = id + " explanation";
    g.rule.root = "~/.cache";
    g.rule.owner = std::move(owner);
    g.unreadable = unreadable;
    for (int i = 0; i < items; ++i)
        g.items.push_back(JunkItem{.path = CanonicalPath::parse("/h/" + id + std::to_string(i)).value(),
                                   .size = ByteCount{1},
                                   .inUseBy = inUse ? std::optional<std::string>("x") : std::nullopt});
    return g;
}

// Gives the first row with this id, or an empty map, whose values all read as empty.
QVariantMap rowOf(const QVariantList& rows, const QString& id) {
    for (const QVariant& row : rows)
        if (row.toMap().value("id") == id) return row.toMap();
    return {};
}

// A full application model with both presenters attached. Tests hand in a report or a lookup reply
// through scan() and check(), which return once the model has finished, and then read what the
// pages would show.
class PrivacyPresentersTest : public AppModelTest {
protected:
    PrivacyPresentersTest() {
        // Set before makeModel(), which builds the model with it. The capitals are deliberate
        // input: a rule's alias "firefox-esr" must still match.
        runningApps = std::make_shared<StaticRunningApps>(std::unordered_set<std::string>{"FIREFOX-ESR"});
        model = makeModel();
        // `next` is copied as each scan starts, so a report handed in later affects only later
        // scans.
        model->privacy()->setScanFactory([this](const PrivacyModel&, std::unordered_set<std::string>, IgnoreList) {
            return std::function<JunkReport()>([report = next] { return report; });
        });
        privacy.setModel(model.get());
        breach.setModel(model.get());
        model->privacy()->setBreachClientFactory([this](const CancelTest&) {
            return BreachClient(transport, "https://lookup.test/api/breaches", RetryPolicy{}, [](double) {},
                                [] { return 0.0; });
        });
    }

    void scan(JunkReport report) {
        // The report stays in `next`, so a scan the model starts by itself finds the same one
        // again.
        next = std::move(report);
        QFuture<void> done = model->privacy()->scan();
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    }
    // Works for a refused address too: nothing is under way then, and the wait ends at once.
    void check(const std::string& email, std::expected<TransportReply, TransportFailure> reply) {
        transport->reply = std::move(reply);
        breach.setEmail(QString::fromStdString(email));
        breach.check();
        ASSERT_TRUE(waitUntil([&] { return !breach.working(); }));
        // Delivers events still queued when the work ended, so the presenter is up to date before
        // the test reads it.
        QCoreApplication::processEvents();
    }

    // Answers every request alike.
    struct Transport final : JsonTransport {
        std::expected<TransportReply, TransportFailure> send(const std::string&,
                                                             const std::map<std::string, std::string>&,
                                                             const CancelTest&) const override {
            return reply;
        }
        std::expected<TransportReply, TransportFailure> reply = TransportReply{200, "[]"};
    };

    // Declared before the presenters that are attached to it, so they are destroyed first and
    // never outlive their model.
    std::unique_ptr<AppModel> model;
    JunkReport next;
    std::shared_ptr<Transport> transport = std::make_shared<Transport>();
    PrivacyPresenter privacy;
    BreachPresenter breach;
};

// Stands in for the process list while browsers close: the test takes a browser off it when it has
// "closed", as long after the quit as it likes.
class StandInProcesses final : public RunningAppsProviding {
public:
    explicit StandInProcesses(std::unordered_set<std::string> running) : running_(std::move(running)) {}
    // A copy made under the lock: the caller can go through it while the test takes a browser off
    // the list.
    std::unordered_set<std::string> runningBundleIdentifiers() const override {
        const std::lock_guard lock(mutex_);
        return running_;
    }
    // Closing a name that is not on the list changes nothing.
    void close(const std::string& name) {
        const std::lock_guard lock(mutex_);
        running_.erase(name);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<std::string> running_;
};

// After the page's own Quit button the rows follow the browsers without a Scan Again: a browser that takes
// longer to close than any fixed wait still has its Quit button while it runs, and once it has gone its
// rows have their switches back and "Some apps are open" goes with the last one.
class PrivacyQuitTest : public AppModelTest {
protected:
    PrivacyQuitTest() {
        // In place before makeModel(), so the model watches the very list from which the tests
        // remove browsers.
        runningApps = processes;
        model = makeModel();
        // The traces of a browser are in use while it runs.
        model->privacy()->setScanFactory([](const PrivacyModel&, std::unordered_set<std::string> running, IgnoreList) {
            // Whether an item is in use is settled by the running names passed in at the start of
            // the scan. Rows can therefore change only when a new scan is made after a browser has
            // gone.
            return std::function<JunkReport()>([running] {
                return JunkReport{{group("privacy.ff.cookies", "firefox", 1, running.contains("firefox")),
                                   group("privacy.ch.history", "chromium", 1, running.contains("chromium"))}};
            });
        });
        model->privacy()->setQuitApplications([this](const std::string& name) {
            const std::lock_guard lock(mutex);
            asked.push_back(name);
        });
        privacy.setModel(model.get());
        // A first scan, so that the page has its sections before a test presses a button.
        QFuture<void> done = model->privacy()->scan();
        EXPECT_TRUE(waitUntil([&] { return done.isFinished(); }));
    }
    // Looks for the row only in its owner's section. "(no row)" means the owner has no section,
    // while an empty text means a row without a control, or no such row in the section.
    QString control(const char* owner, const char* id) const {
        for (const QVariant& section : privacy.sections()) {
            if (section.toMap().value("owner") == QLatin1StringView(owner))
                return rowOf(section.toMap().value("rows").toList(), QLatin1StringView(id)).value("control").toString();
        }
        return QStringLiteral("(no row)");
    }

    std::shared_ptr<StandInProcesses> processes =
        std::make_shared<StandInProcesses>(std::unordered_set<std::string>{"firefox", "chromium"});
    std::unique_ptr<AppModel> model;
    PrivacyPresenter privacy;
    std::mutex mutex;
    std::vector<std::string> asked;
};

TEST_F(PrivacyQuitTest, RowsFollowTheBrowsersAfterTheirQuitButtons) {
    // Both browsers are on the process list at first, so both rows offer Quit and the page says
    // that apps are open.
    EXPECT_EQ(control("chromium", "privacy.ch.history"), "quit");
    EXPECT_EQ(control("firefox", "privacy.ff.cookies"), "quit");
    EXPECT_FALSE(privacy.runningText().isEmpty());

    privacy.quit(QStringLiteral("privacy.ch.history"));
    // Still closing after longer than a fixed wait would give it: the button stays while it runs.
    QTest::qWait(2000);
    EXPECT_EQ(control("chromium", "privacy.ch.history"), "quit");
    // Nothing here asks for a scan, so the switch can come back only through the watch that quit()
    // began.
    processes->close("chromium");
    EXPECT_TRUE(waitUntil([&] { return control("chromium", "privacy.ch.history") == "switch"; }));
    // Firefox was not asked and still runs: its button stays, and so does the line about open
    // apps.
    EXPECT_EQ(control("firefox", "privacy.ff.cookies"), "quit");
    EXPECT_FALSE(privacy.runningText().isEmpty());

    privacy.quit(QStringLiteral("privacy.ff.cookies"));
    // This time the browser goes right after the request, the opposite case to Chromium's slow
    // exit.
    processes->close("firefox");
    EXPECT_TRUE(waitUntil([&] { return control("firefox", "privacy.ff.cookies") == "switch"; }));
    EXPECT_EQ(control("chromium", "privacy.ch.history"), "switch");
    EXPECT_TRUE(privacy.runningText().isEmpty());
    const std::lock_guard lock(mutex);
    // Each button asked for its own owner, and only once however long the browser took, in the
    // order of the presses.
    EXPECT_EQ(asked, (std::vector<std::string>{"chromium", "firefox"}));
}

TEST_F(PrivacyPresentersTest, BrowserNamesAndOwnerOrder) {
    const std::pair<const char*, const char*> names[] = {
        {"firefox-esr", "Firefox"},       {"org.mozilla.firefox", "Firefox"}, {"Chromium", "Chromium"},
        {"org.chromium.Chromium", "Chromium"}, {"google-chrome", "Chrome"},  {"com.google.Chrome", "Chrome"},
        {"brave-browser", "Brave"},       {"com.brave.Browser", "Brave"},     {"microsoft-edge", "Edge"},
        {"com.microsoft.Edge", "Edge"},   {"COM.APPLE.SAFARI", "Safari"},     {"org.Example.Reader", "org.Example.Reader"},
    };
    // Package names and application ids lead to one display name, in any case: "COM.APPLE.SAFARI"
    // gives "Safari". An id that is not known comes back as written, capitals included.
    for (const auto& [owner, name] : names) EXPECT_EQ(PrivacyPresenter::browserName(owner), name) << owner;

    // Owners come in order of first appearance. The second chromium group adds nothing, the group
    // without an owner keeps its place as an empty entry, and brave is left out because its only
    // group is unreadable.
    const JunkReport report{{group("a", "chromium", 1), group("b", std::nullopt, 1), group("c", "firefox-esr", 1),
                             group("d", "chromium", 1), group("e", "brave", 0, false, true)}};
    EXPECT_EQ(PrivacyPresenter::ownerOrder(report),
              (std::vector<std::optional<std::string>>{"chromium", std::nullopt, "firefox-esr"}));
}

TEST_F(PrivacyPresentersTest, PrivacyPageFollowsTheReportAndTheSelection) {
    // "none" is the state before any scan; a scan that finds nothing gives "nothing" instead, so
    // the page can tell the two apart.
    EXPECT_EQ(privacy.listState(), "none");
    EXPECT_FALSE(privacy.removeEnabled());

    scan(JunkReport{});
    EXPECT_EQ(privacy.listState(), "nothing");

    // Firefox runs as "firefox-esr", one of the names its rules know it by.
    JunkGroup firefoxCookies = group("privacy.ff.cookies", "firefox", 1, true);
    // The running list holds only "FIREFOX-ESR", so the owner "firefox" counts as running through
    // this alias alone.
    firefoxCookies.rule.ownerAliases = {"firefox-esr", "firefox-bin"};
    scan(JunkReport{{firefoxCookies, group("privacy.other.Cookies", std::nullopt, 0),
                     group("privacy.ch.history", "chromium", 1, true), group("privacy.locked", "brave", 0, false, true)}});
    EXPECT_EQ(privacy.listState(), "results");
    // Items are counted, not groups: 1 for Firefox, 0 for the group without an owner and 1 for
    // Chromium. The locked group has its own title below.
    EXPECT_EQ(privacy.summaryText(), "2 files and folders");
    EXPECT_FALSE(privacy.runningText().isEmpty());
    EXPECT_EQ(privacy.lockedTitle(), "1 needs access");

    const QVariantList sections = privacy.sections();
    // Four groups but three sections, since the locked brave group is listed apart. A group
    // without an owner goes under "Other".
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].toMap().value("title"), "Firefox");
    EXPECT_EQ(sections[1].toMap().value("title"), "Other");
    EXPECT_EQ(sections[2].toMap().value("title"), "Chromium");

    // A running owner can be quit; one that no longer runs offers nothing until the next scan.
    const QVariantMap firefox = rowOf(sections[0].toMap().value("rows").toList(), "privacy.ff.cookies");
    EXPECT_EQ(firefox.value("control"), "quit");
    EXPECT_EQ(firefox.value("quitLabel"), "Quit Firefox");
    // The symbol depends on the rule's id: this one, ending in "cookies", has the badge, while
    // "privacy.other.Cookies" with its capital gets the clock.
    EXPECT_EQ(firefox.value("symbol"), "person.badge.key");
    EXPECT_EQ(firefox.value("size"), formatFileBytes(model->t(), 1));
    const QVariantMap other = rowOf(sections[1].toMap().value("rows").toList(), "privacy.other.Cookies");
    // No owner to quit and nothing in use, so the row has a switch even though the group holds no
    // items.
    EXPECT_EQ(other.value("control"), "switch");
    EXPECT_EQ(other.value("symbol"), "clock.arrow.circlepath");
    // Chromium's item was in use when scanned, but Chromium is not on the running list: there is
    // nothing to quit, and the item is not yet known to be free.
    EXPECT_TRUE(rowOf(sections[2].toMap().value("rows").toList(), "privacy.ch.history").value("control").toString().isEmpty());
    const QVariantMap locked = rowOf(privacy.lockedRows(), "privacy.locked");
    EXPECT_TRUE(locked.value("control").toString().isEmpty());
    // A locked row explains the missing access in place of the rule's own explanation, and shows
    // no size because nothing could be read.
    EXPECT_EQ(locked.value("explanation"), model->t().string("junk.needsAccess"));
    EXPECT_EQ(locked.value("size"), QString());

    // Selecting a group is enough to enable Remove; this one has no items.
    privacy.setSelected("privacy.other.Cookies", true);
    EXPECT_TRUE(privacy.removeEnabled());
    EXPECT_TRUE(rowOf(privacy.sections()[1].toMap().value("rows").toList(), "privacy.other.Cookies").value("selected").toBool());

    // Every group locked: nothing readable to count, no owner section.
    scan(JunkReport{{group("x", "brave", 0, false, true), group("y", std::nullopt, 0, false, true)}});
    EXPECT_EQ(privacy.summaryText(), "0 files and folders");
    EXPECT_TRUE(privacy.sections().isEmpty());
    // The verb follows the count: "1 needs access" above, "2 need access" here.
    EXPECT_EQ(privacy.lockedTitle(), "2 need access");
    EXPECT_FALSE(privacy.removeEnabled()); // the selection lost its group
}

TEST_F(PrivacyPresentersTest, BreachTextHelpers) {
    EXPECT_EQ(BreachPresenter::monogram(QString::fromUtf8("éclair")), QString::fromUtf8("É"));
    // An "e" followed by a combining accent is one letter to the reader, so both code points are
    // kept. Cutting after the first would lose the accent.
    EXPECT_EQ(BreachPresenter::monogram(QString::fromUtf8("e\u0301t\u00e9")), QString::fromUtf8("E\u0301"));
    EXPECT_EQ(BreachPresenter::monogram(""), "");
    // Six classes go in and four come out: the line stops after the fourth, with no sign of the
    // rest.
    EXPECT_EQ(BreachPresenter::dataClassLine({"A", "B", "C", "D", "E", "F"}), QString::fromUtf8("A · B · C · D"));
    EXPECT_EQ(BreachPresenter::dataClassLine({}), "");
    EXPECT_EQ(BreachPresenter::year("2019-05-01"), "2019");
    // A date shorter than four characters is returned whole.
    EXPECT_EQ(BreachPresenter::year("201"), "201");
}

TEST_F(PrivacyPresentersTest, BreachPageFollowsChecks) {
    EXPECT_EQ(breach.resultState(), "idle");
    // Spaces and a tab around the address do not matter, but a domain without a dot keeps the
    // button disabled.
    for (const auto& [email, enabled] : {std::pair{"", false}, {"  me@example.com\t", true}, {"me@example", false}}) {
        breach.setEmail(email);
        EXPECT_EQ(breach.checkEnabled(), enabled) << email;
    }

    // The transport would answer with success, so the error can only come from the address itself.
    check("me@example", TransportReply{200, "[]"});
    EXPECT_EQ(breach.errorText(), model->t().string("breach.error.email"));

    // A good check clears the earlier error, and the page shows the address in lower case.
    check("Me@Example.com", TransportReply{200, "[]"});
    EXPECT_TRUE(breach.errorText().isEmpty());
    EXPECT_EQ(breach.resultState(), "none");
    EXPECT_EQ(breach.noneDetail(), "me@example.com doesn't appear in any known breach.");

    // The older breach comes first and only it lists passwords, so the page has to reorder the
    // rows and count one exposed password out of two breaches.
    const std::string two = R"([
      {"name":"A","title":"alpha","domain":"a.example","date":"2019-05-01","dataClasses":["Emails","Passwords"],"count":1},
      {"name":"B","title":"Beta","domain":"b.example","date":"2021-01-02","dataClasses":[],"count":2}])";
    check("me@example.com", TransportReply{200, two});
    EXPECT_EQ(breach.resultState(), "found");
    EXPECT_EQ(breach.foundText(), "2 breaches");
    EXPECT_EQ(breach.passwordsText(), "1 exposed a password");
    EXPECT_TRUE(breach.showsAdvice());
    const QVariantList rows = breach.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("id"), "B"); // newest first
    EXPECT_EQ(rows[1].toMap().value("monogram"), "A");
    EXPECT_EQ(rows[1].toMap().value("year"), "2019");
    EXPECT_TRUE(rows[1].toMap().value("passwords").toBool());
    EXPECT_EQ(rows[1].toMap().value("domain"), "a.example");

    // A failure shows its line over the kept report; the language changes every looked-up text.
    check("me@example.com", TransportReply{429, ""});
    EXPECT_EQ(breach.errorText(), model->t().string("breach.error.rate"));
    EXPECT_EQ(breach.resultState(), "found");
    // No new check is made: the error line is looked up again in the new language. The comparison
    // with the English sentence shows that the text really changed.
    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(breach.errorText(), model->t().string("breach.error.rate"));
    EXPECT_NE(breach.errorText(), "Too many checks. Try again in a minute.");

    // Back to English because the checks below compare exact sentences.
    model->setLanguage(AppLanguage::english);
    // A bare year and an empty domain still make a valid entry. With one breach the text is
    // singular, and without exposed passwords the advice goes away.
    check("me@example.com", TransportReply{200, R"([{"name":"C","title":"C","domain":"","date":"2020","dataClasses":[],"count":1}])"});
    EXPECT_EQ(breach.foundText(), "1 breach");
    EXPECT_EQ(breach.passwordsText(), "No passwords were exposed.");
    EXPECT_FALSE(breach.showsAdvice());
}

} // namespace
} // namespace sorvane::testing
