/*
 * Checks the texts and links an AboutPresenter derives from a ProgramInfo and the model's
 * language, and which addresses it agrees to open. The fixture gives a presenter its model and an
 * opener that merely records, so no browser starts and a test reads the outcome from one shared
 * list. The last test needs neither and looks at what ProgramInfo::current() reports for this
 * build.
 */
#include "app/settings/AboutPresenter.hpp"

#include <vector>

#include <QVariantMap>

#include <gtest/gtest.h>

#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

class AboutPresenterTest : public testing::AppModelTest {
protected:
    std::unique_ptr<AboutPresenter> presenter(ProgramInfo info) {
        // The opener writes into the fixture through this, so a presenter must not outlive the
        // test that made it.
        auto about = std::make_unique<AboutPresenter>(std::move(info), [this](const QUrl& url) { opened.push_back(url); });
        about->setModel(model.get());
        return about;
    }

    std::unique_ptr<AppModel> model = makeModel();
    std::vector<QUrl> opened;
};

TEST_F(AboutPresenterTest, VersionAndBuildWithTheirFallbacks) {
    const QString website = QStringLiteral("https://example.org");
    const auto full = presenter({.version = QStringLiteral("2.1"), .build = QStringLiteral("57"), .website = website});
    EXPECT_EQ(full->nameLine(), QStringLiteral("Sorvane 2.1"));
    EXPECT_EQ(full->detailLine(), model->t().format(QStringLiteral("settings.aboutDetail"), {QStringLiteral("57")}));
    EXPECT_TRUE(full->detailLine().contains(QStringLiteral("57")));

    const auto bare = presenter({.version = std::nullopt, .build = std::nullopt, .website = website});
    EXPECT_EQ(bare->nameLine(), QStringLiteral("Sorvane \u2014"));
    // A missing build is formatted as an empty string, so the placeholder is still replaced and no
    // raw %@ reaches the user.
    EXPECT_EQ(bare->detailLine(), model->t().format(QStringLiteral("settings.aboutDetail"), {QString()}));
    EXPECT_FALSE(bare->detailLine().contains(QStringLiteral("%@")));
}

TEST_F(AboutPresenterTest, LinksKeepTheirOrderAndOnlyTheirTitlesFollowTheLanguage) {
    const auto about = presenter({.version = QStringLiteral("1.0"), .build = QStringLiteral("1"),
                                  .website = QStringLiteral("https://example.org")});
    // Reads the links afresh on every call, so the second comparison sees the list as it stands
    // after the change of language.
    const auto urls = [&] {
        QStringList list;
        for (const QVariant& link : about->links()) list.append(link.toMap().value(QStringLiteral("url")).toString());
        return list;
    };
    const QStringList expected{QStringLiteral("https://example.org"), QStringLiteral("https://example.org/privacy"),
                               QStringLiteral("https://example.org/changelog")};
    EXPECT_EQ(urls(), expected);
    const QString englishTitle = about->links().at(1).toMap().value(QStringLiteral("title")).toString();
    EXPECT_EQ(englishTitle, model->t().string(QStringLiteral("settings.privacy")));

    const QString nameLine = about->nameLine();
    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(urls(), expected);
    EXPECT_NE(about->links().at(1).toMap().value(QStringLiteral("title")).toString(), englishTitle);
    EXPECT_EQ(about->nameLine(), nameLine);
}

TEST_F(AboutPresenterTest, OnlyAbsoluteAddressesAreOpened) {
    const auto about = presenter({.version = {}, .build = {}, .website = QStringLiteral("https://example.org")});
    // Of these five just the first has a scheme and a valid host; the space in the last one's host
    // makes it invalid. Refused addresses never reach the opener.
    for (const char* address : {"https://example.org/privacy", "", "not a url", "/privacy", "http://exa mple.org"}) {
        about->openLink(QString::fromLatin1(address));
    }
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://example.org/privacy")));
}

TEST(ProgramInfoTest, TheBuildNamesItsVersionAndSite) {
    const ProgramInfo info = ProgramInfo::current();
    ASSERT_TRUE(info.version.has_value());
    EXPECT_FALSE(info.version->isEmpty());
    const QUrl site(info.website);
    EXPECT_TRUE(site.isValid() && !site.isRelative()) << info.website.toStdString();
    // The links add "/privacy" and "/changelog" to the site, so it must end at its host, without
    // even a closing slash.
    EXPECT_TRUE(site.path().isEmpty()) << info.website.toStdString();
}

} // namespace
} // namespace sorvane
