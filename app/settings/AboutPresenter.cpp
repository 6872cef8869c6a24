/*
 * Supplies the about card with its name line, build detail and links, and opens a link when asked.
 * The program's data is fixed at construction, either from build macros or passed in, while the
 * translated texts need a model and are empty without one.
 */
#include "app/settings/AboutPresenter.hpp"

#include <QVariantMap>

#include "app/model/ShowElsewhere.hpp"

namespace sorvane {
namespace {

// Turns an empty build macro into an absent value, so the value_or fallbacks in nameLine() and
// detailLine() take effect.
std::optional<QString> buildSetting(const char* value) {
    const QString text = QString::fromUtf8(value);
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

ProgramInfo ProgramInfo::current() {
    // links() appends paths that begin with a slash, so a trailing one left here would be doubled.
    QString website = QStringLiteral(SORVANE_WEBSITE);
    while (website.endsWith(u'/')) website.chop(1);
    return ProgramInfo{
        .version = buildSetting(SORVANE_VERSION),
        .build = buildSetting(SORVANE_BUILD_NUMBER),
        .website = website,
    };
}

AboutPresenter::AboutPresenter(QObject* parent)
    : AboutPresenter(ProgramInfo::current(), [this](const QUrl& url) {
          // model_ is not yet constructed when this lambda is made; that is fine because it is
          // read only when a link is opened.
          if (model_) openAddress(*model_, url);
      }, parent) {}

AboutPresenter::AboutPresenter(ProgramInfo info, std::function<void(const QUrl&)> openUrl, QObject* parent)
    : QObject(parent), info_(std::move(info)), openUrl_(std::move(openUrl)) {}

void AboutPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    // On the first call the connection is still default-constructed, and disconnecting it does
    // nothing.
    disconnect(tConnection_);
    model_ = model;
    if (model_) tConnection_ = connect(model_, &AppModel::tChanged, this, &AboutPresenter::textsChanged);
    emit modelChanged();
    emit textsChanged();
}

QString AboutPresenter::nameLine() const {
    return QStringLiteral("Sorvane ") + info_.version.value_or(QStringLiteral("\u2014"));
}

QString AboutPresenter::detailLine() const {
    if (!model_) return {};
    return model_->t().format(QStringLiteral("settings.aboutDetail"), {info_.build.value_or(QString())});
}

QVariantList AboutPresenter::links() const {
    if (!model_) return {};
    const Localizer& t = model_->t();
    const auto link = [&t](const char* key, const QString& url) {
        return QVariantMap{{QStringLiteral("title"), t.string(QString::fromLatin1(key))},
                           {QStringLiteral("url"), url}};
    };
    return {
        link("settings.website", info_.website),
        link("settings.privacy", info_.website + QStringLiteral("/privacy")),
        link("settings.changes", info_.website + QStringLiteral("/changelog")),
    };
}

void AboutPresenter::openLink(const QString& address) const {
    // Strict mode rejects a malformed address instead of repairing it, and an address without a
    // scheme, such as "privacy", is relative and dropped.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return;
    openUrl_(url);
}

} // namespace sorvane
