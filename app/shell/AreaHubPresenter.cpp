/*
 * Derives the area page from the model's current section and passes the user's choices back to the
 * model. selectTab and goHome only set the model's section; the view is refreshed by the model's
 * own signal, which is split in two here: sectionChanged for what follows the section, pageChanged
 * for what follows the area or the language.
 */
#include "app/shell/AreaHubPresenter.hpp"

#include <algorithm>

#include <QVariantMap>

#include "app/shell/AppArea.hpp"
#include "app/model/RawText.hpp"

namespace sorvane {

void AreaHubPresenter::setModel(QObject* model) {
    // An object of another type casts to null and is treated as no model.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    disconnect(sectionConnection_);
    disconnect(textConnection_);
    model_ = appModel;
    if (model_) {
        // The lambda keeps its own copy of the last area, which is why it is mutable. Going from
        // junk to bigFiles stays in the space area and emits only sectionChanged; going on to
        // memory emits pageChanged as well.
        AppArea shownArea = areaOf(model_->section());
        sectionConnection_ = connect(model_, &AppModel::sectionChanged, this, [this, shownArea]() mutable {
            emit sectionChanged();
            const AppArea now = areaOf(model_->section());
            // The home area's pages are titled by their section, so their title changes with it.
            if (now != shownArea || now == AppArea::home) emit pageChanged();
            // Updated after the comparison, which needs the previous area.
            shownArea = now;
        });
        textConnection_ = connect(model_, &AppModel::tChanged, this, &AreaHubPresenter::pageChanged);
    }
    emit sectionChanged();
    emit pageChanged();
}

QString AreaHubPresenter::section() const {
    return model_ ? rawText(model_->section()) : QString();
}

QString AreaHubPresenter::area() const {
    return model_ ? rawText(areaOf(model_->section())) : QString();
}

QString AreaHubPresenter::title() const {
    return model_ ? model_->t().string(hubTitleKey(model_->section())) : QString();
}

QString AreaHubPresenter::backLabel() const {
    if (!model_ || areaOf(model_->section()) != AppArea::home) return {};
    return model_->t().string(QStringLiteral("nav.home"));
}

QVariantList AreaHubPresenter::tabs() const {
    QVariantList list;
    if (!model_) return list;
    for (const AppSection tab : tabSections(areaOf(model_->section()))) {
        list.append(QVariantMap{{QStringLiteral("section"), rawText(tab)},
                                {QStringLiteral("label"), model_->t().string(tabKey(tab))}});
    }
    return list;
}

int AreaHubPresenter::selectedTab() const {
    if (!model_) return -1;
    const auto list = tabSections(areaOf(model_->section()));
    // On the home area the list is empty, so the search ends at once and gives -1. For bigFiles
    // the list starts with junk, so the index is 1.
    const auto found = std::ranges::find(list, model_->section());
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

void AreaHubPresenter::selectTab(const QString& section) {
    if (model_) model_->setSectionRaw(section);
}

void AreaHubPresenter::goHome() {
    if (model_) model_->setSection(AppSection::checkup);
}

} // namespace sorvane
