#pragma once

#include <memory>

#include "tests/app/model/AppModelFixture.hpp"
#include "tests/app/monitor/MonitorMachine.hpp"

namespace sorvane::testing {

// The application model with its monitor on a fixture machine.
class MonitoredAppModel : public AppModelTest, public MonitorMachine {
protected:
    // A model on the fixture machine whose first status refresh has come back.
    std::unique_ptr<AppModel> makeMonitoredModel() {
        auto s = services();
        s.monitorSources = sources();
        auto model = std::make_unique<AppModel>(std::move(s));
        bool refreshed = false;
        const QObject context;
        QObject::connect(model.get(), &AppModel::statusRefreshed, &context, [&refreshed] { refreshed = true; });
        EXPECT_TRUE(waitUntil([&] { return refreshed; }));
        return model;
    }
};

} // namespace sorvane::testing
