/*
 * Builds an updater from a permission and a feed setting and checks that a controller exists only
 * when both allow it. The factory counts what it makes and keeps the feed it was given, and the
 * same calls are then run with and without a controller.
 */
#include <memory>

#include <gtest/gtest.h>

#include "app/shell/Updater.hpp"

namespace sorvane {
namespace {

class FakeController final : public UpdateController {
public:
    // The updater owns the controller, so the count lives in the test and must outlive it.
    explicit FakeController(int& checks) : checks_(checks) {}
    void checkForUpdates() override { ++checks_; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const override { return automatic_; }
    void setAutomaticallyChecksForUpdates(bool value) override { automatic_ = value; }

private:
    int& checks_;
    bool automatic_ = true;
};

TEST(Updater, HoldsAControllerOnlyWhenAllowedWithAFeed) {
    struct Case {
        const char* name;
        bool enabled;
        QVariant feed;
        bool canCheck;
    };
    // QVariant could convert 42 to text, so the last case shows that the type itself has to be a
    // string.
    const Case cases[] = {
        {"allowed with a feed", true, QStringLiteral("https://updates.example/feed.xml"), true},
        {"not allowed", false, QStringLiteral("https://updates.example/feed.xml"), false},
        {"no feed entry", true, QVariant(), false},
        {"empty feed", true, QString(), false},
        {"feed that is not a text", true, 42, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int made = 0;
        int checks = 0;
        QString feedSeen;
        Updater updater(c.enabled, c.feed, [&](const QString& feed) {
            ++made;
            feedSeen = feed;
            return std::make_unique<FakeController>(checks);
        });
        EXPECT_EQ(updater.canCheck(), c.canCheck);
        EXPECT_EQ(made, c.canCheck ? 1 : 0);
        EXPECT_EQ(updater.automaticallyChecks(), c.canCheck);
        updater.checkForUpdates();
        EXPECT_EQ(checks, c.canCheck ? 1 : 0);
        // Without a controller this must change nothing, and the getter stays false.
        updater.setAutomaticallyChecks(false);
        EXPECT_FALSE(updater.automaticallyChecks());
        EXPECT_EQ(feedSeen, c.canCheck ? c.feed.toString() : QString());
    }
}

} // namespace
} // namespace sorvane
