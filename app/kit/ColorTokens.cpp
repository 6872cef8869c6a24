/*
 * Gives a QML object the colour tokens for the scheme of its own environment. Colours are resolved
 * on every read and not cached; a change of the environment's dark flag is passed on as
 * tokensChanged, which tells bindings to read again.
 */
#include "app/kit/ColorTokens.hpp"

#include "app/kit/Environment.hpp"

namespace sorvane {

ColorTokensAttached* ColorTokens::qmlAttachedProperties(QObject* object) {
    return new ColorTokensAttached(object);
}

ColorTokensAttached::ColorTokensAttached(QObject* object)
    : QObject(object), environment_(Environment::of(object)) {
    connect(environment_, &EnvironmentAttached::darkChanged, this, &ColorTokensAttached::tokensChanged);
}

bool ColorTokensAttached::dark() const {
    // Without an environment the light scheme applies.
    return environment_ && environment_->dark();
}

ColorScheme ColorTokensAttached::scheme() const {
    return dark() ? ColorScheme::dark : ColorScheme::light;
}

QColor ColorTokensAttached::token(ColorToken token) const {
    return resolveColor(token, scheme());
}

QList<QColor> ColorTokensAttached::ramp() const {
    QList<QColor> steps;
    // The qualified name is needed because the member rampShade hides the free function.
    for (int i = 0; i < rampSteps; ++i) steps.append(sorvane::rampShade(i, scheme()));
    return steps;
}

QColor ColorTokensAttached::rampShade(int index) const {
    return sorvane::rampShade(index, scheme());
}

} // namespace sorvane
