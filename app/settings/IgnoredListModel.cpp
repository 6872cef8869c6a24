/*
 * Lists the ignored paths in sorted order and lets the user take one off. The rows are a copy,
 * replaced only by reload(), which runs on setModel() and on the application model's
 * ignoredChanged signal. unignore() therefore leaves the copy alone and goes through the store and
 * the model.
 */
#include "app/settings/IgnoredListModel.hpp"

#include <algorithm>

#include "app/model/HomePath.hpp"

namespace sorvane {

void IgnoredListModel::setModel(AppModel* model) {
    if (model_ == model) return;
    disconnect(ignoredConnection_);
    model_ = model;
    if (model_) ignoredConnection_ = connect(model_, &AppModel::ignoredChanged, this, &IgnoredListModel::reload);
    reload();
    emit modelChanged();
}

void IgnoredListModel::reload() {
    const bool wasEmpty = empty();
    beginResetModel();
    paths_.clear();
    if (model_) paths_.assign(model_->ignored().begin(), model_->ignored().end());
    std::sort(paths_.begin(), paths_.end());
    endResetModel();
    if (empty() != wasEmpty) emit emptyChanged();
}

int IgnoredListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant IgnoredListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const std::string& path = paths_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case PathRole: return QString::fromStdString(path);
    // If the model is gone, an empty home folder is passed for shortening the path.
    case ShownPathRole: return QString::fromStdString(abbreviateHome(path, model_ ? model_->home() : std::string()));
    default: return {};
    }
}

QHash<int, QByteArray> IgnoredListModel::roleNames() const {
    return {{PathRole, "path"}, {ShownPathRole, "shownPath"}};
}

void IgnoredListModel::unignore(int row) {
    // The row comes from QML and indexes paths_ directly below, so negative and too large values
    // are turned away first.
    if (!model_ || row < 0 || row >= rowCount()) return;
    // Not reported: the reload shows whatever the file holds afterwards.
    (void)model_->ignoreStore().remove(paths_[static_cast<std::size_t>(row)]);
    // Must follow the removal, since it reads the list back from the file.
    model_->reloadIgnored();
}

} // namespace sorvane
