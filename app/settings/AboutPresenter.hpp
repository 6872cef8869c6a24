#pragma once

#include <functional>
#include <optional>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"

namespace sorvane {

// What the program says about itself, fixed by the build. An entry can be missing from a build that
// did not set it; the about card then shows its fallback.
struct ProgramInfo {
    std::optional<QString> version;
    std::optional<QString> build;
    // Scheme and host of the product's site, without a path.
    QString website;

    static ProgramInfo current();
};

// The about card's texts and links.
class AboutPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // "Sorvane " and the version, or an em dash without one; the same in every language.
    Q_PROPERTY(QString nameLine READ nameLine CONSTANT)
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY textsChanged)
    // The site, its privacy page and its change log as {title, url}, in this order.
    Q_PROPERTY(QVariantList links READ links NOTIFY textsChanged)

public:
    explicit AboutPresenter(QObject* parent = nullptr);
    AboutPresenter(ProgramInfo info, std::function<void(const QUrl&)> openUrl, QObject* parent = nullptr);

    [[nodiscard]] AppModel* model() const { return model_; }
    void setModel(AppModel* model);

    [[nodiscard]] QString nameLine() const;
    [[nodiscard]] QString detailLine() const;
    [[nodiscard]] QVariantList links() const;

    // Opens an absolute address in the desktop's browser; anything else is ignored.
    Q_INVOKABLE void openLink(const QString& address) const;

signals:
    void modelChanged();
    void textsChanged();

private:
    ProgramInfo info_;
    std::function<void(const QUrl&)> openUrl_;
    QPointer<AppModel> model_;
    QMetaObject::Connection tConnection_;
};

} // namespace sorvane
