#include "app/model/ShowElsewhere.hpp"

#include <functional>

#include <QPointer>

#include "app/model/AppModel.hpp"
#include "app/model/DetachedLaunch.hpp"
#include "app/model/FileReveal.hpp"

namespace sorvane {
namespace {

// Nothing answered for the address: the alert with `key`, if the model is still there.
std::function<void()> alertWith(AppModel& model, const char* key) {
    return [model = QPointer<AppModel>(&model), key] {
        if (model) model->showError(QString::fromLatin1(key));
    };
}

} // namespace

void showInFileManager(AppModel& model, const QString& path) {
    revealInFileManager(path, alertWith(model, "error.noFileManager"));
}

void showTrashInFileManager(AppModel& model) {
    openTrashInFileManager(alertWith(model, "error.noFileManager"));
}

void openAddress(AppModel& model, const QUrl& url) {
    openExternally(url, alertWith(model, url.isLocalFile() ? "error.noFileManager" : "error.noBrowser"));
}

} // namespace sorvane
