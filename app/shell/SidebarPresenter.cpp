/*
 * Connects the application model to the sidebar in both directions. Titles and the selected area
 * are read from the model at each call, while the attention dots are worked out from the stored
 * inputs_. followInputs and the memory-pressure lambda each refresh their own part of those inputs
 * and pass the whole to setAttentionInputs, which decides whether to signal. A picked row goes the
 * other way: select sets the model's section, and the sectionChanged connection then announces the
 * new area.
 */
#include "app/shell/SidebarPresenter.hpp"

#include "app/shell/AppArea.hpp"
#include "app/model/RawText.hpp"

namespace sorvane {

void SidebarPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    // An object of another type casts to null, so it clears the model just as null does.
    if (appModel == model_) return;
    // Without these disconnects a replaced model that is still alive would go on driving the
    // sidebar.
    disconnect(sectionConnection_);
    disconnect(textConnection_);
    disconnect(pressureConnection_);
    for (const auto& connection : inputConnections_) disconnect(connection);
    inputConnections_.clear();
    model_ = appModel;
    if (model_) {
        JunkModel* junk = model_->junk();
        const auto inputsChanged = [this] { followInputs(); };
        inputConnections_ = {
            connect(junk, &JunkModel::reportChanged, this, inputsChanged),
            connect(junk, &JunkModel::selectionChanged, this, inputsChanged),
            connect(model_->checkup(), &CheckupModel::fixedChanged, this, inputsChanged),
            connect(model_->startup(), &StartupModel::startupItemsChanged, this, inputsChanged),
        };
        AppArea shownArea = areaOf(model_->section());
        // The lambda keeps its own copy of the last area, hence mutable: moving between two
        // sections of one area emits nothing.
        sectionConnection_ = connect(model_, &AppModel::sectionChanged, this, [this, shownArea]() mutable {
            const AppArea now = areaOf(model_->section());
            if (now == shownArea) return;
            shownArea = now;
            emit selectedAreaChanged();
        });
        textConnection_ = connect(model_, &AppModel::tChanged, this, &SidebarPresenter::titlesChanged);
        // The speed area's dot follows the monitor's memory pressure.
        MonitorModel* monitor = model_->monitor();
        // Changes only the pressure in a copy of the inputs, so what followInputs gathered stays.
        const auto followPressure = [this, monitor] {
            SidebarAttentionInputs inputs = inputs_;
            inputs.memoryPressure = monitor->memory().pressure;
            setAttentionInputs(inputs);
        };
        pressureConnection_ = connect(monitor, &MonitorModel::memoryChanged, this, followPressure);
        followPressure();
    }
    followInputs();
    emit modelChanged();
    emit titlesChanged();
    emit selectedAreaChanged();
}

void SidebarPresenter::followInputs() {
    // Starting from a copy keeps the memory pressure, which this method does not read.
    SidebarAttentionInputs inputs = inputs_;
    const JunkModel* junk = model_ ? model_->junk() : nullptr;
    inputs.junkSelectedBytes = junk && junk->hasReport()
                                   ? std::optional<std::int64_t>(junk->selectedBytes().bytes)
                                   : std::nullopt;
    inputs.junkFixed = model_ && model_->checkup()->fixed().contains(CheckupFinding::junk);
    inputs.startupStatuses.clear();
    if (model_) {
        for (const StartupItem& item : model_->startup()->startupItems()) inputs.startupStatuses.push_back(item.status);
    }
    setAttentionInputs(inputs);
}

QStringList SidebarPresenter::areas() {
    QStringList list;
    for (const AppArea area : sidebarAreas) list.append(rawText(area));
    return list;
}

QVariantMap SidebarPresenter::symbols() {
    QVariantMap map;
    for (const AppArea area : allCases<AppArea>()) {
        const std::string_view name = symbolName(area);
        // The length is passed along because a string_view need not end in a null character.
        map.insert(rawText(area), QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    return map;
}

QVariantMap SidebarPresenter::titles() const {
    QVariantMap map;
    if (!model_) return map;
    for (const AppArea area : allCases<AppArea>())
        map.insert(rawText(area), model_->t().string(areaKey(area)));
    return map;
}

QString SidebarPresenter::attentionLabel() const {
    return model_ ? model_->t().string(QStringLiteral("nav.attention")) : QString();
}

QString SidebarPresenter::selectedArea() const {
    return model_ ? rawText(areaOf(model_->section())) : QString();
}

QStringList SidebarPresenter::attention() const {
    QStringList list;
    for (const AppArea area : allCases<AppArea>()) {
        if (needsAttention(area, inputs_)) list.append(rawText(area));
    }
    return list;
}

void SidebarPresenter::setAttentionInputs(const SidebarAttentionInputs& inputs) {
    if (inputs == inputs_) return;
    // The dots are listed before and after the assignment, since attention() reads inputs_.
    // Selected junk growing from 150 MB to 200 MB changes the inputs but no dot, so nothing is
    // emitted.
    const QStringList before = attention();
    inputs_ = inputs;
    if (attention() != before) emit attentionChanged();
}

void SidebarPresenter::select(const QString& area) {
    // A name that matches no area gives no value, and the call is then ignored.
    const auto picked = fromRawText<AppArea>(area);
    if (!model_ || !picked) return;
    const AppSection shown = model_->section();
    // An area with tabs keeps the tab that is shown; a page without tabs (the report, disk health) has no
    // way back but this row.
    if (*picked == areaOf(shown) && (!tabSections(*picked).empty() || shown == entrySection(*picked))) return;
    model_->setSection(entrySection(*picked));
}

} // namespace sorvane
