/*
 * Exposes the application's colour tokens to QML as read-only attached properties. A binding such
 * as `Color.ink` reaches the object's ColorTokensAttached, whose getter passes the matching
 * ColorToken enumerator to token(). No colour is stored in the object: its one data member points
 * at the EnvironmentAttached, so a getter asks again on each read. The properties share a single
 * notify signal, which is what makes bindings read again after a change of scheme.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/kit/ColorToken.hpp"

namespace sorvane {

// Declared only by name, because this header does nothing but hold a pointer to it. Code that
// calls its members or connects to its signals needs the full definition.
class EnvironmentAttached;
// Needed ahead of its definition, since ColorTokens names it both in the QML_ATTACHED macro and as
// a return type.
class ColorTokensAttached;

// The colour tokens as attached properties, `Color.ink`, `Color.cardFill`, …, each resolved in the scheme
// of the item's subtree (`Environment.colorScheme`), so the action dock's controls take their light values.
class ColorTokens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Color)
    QML_UNCREATABLE("Color only has attached properties.")
    QML_ATTACHED(ColorTokensAttached)

public:
    // QML finds this function by its exact name and signature when an object first uses `Color.`,
    // and keeps the result for that object. Renaming it or making it private would break the
    // attached properties, although no C++ call to it appears in this header.
    static ColorTokensAttached* qmlAttachedProperties(QObject* object);
};

// Serves one QML object: two items in differently themed subtrees have separate instances and can
// read different colours for the same token. It is anonymous to QML, so it is reached only through
// the `Color` prefix. A new token needs three entries that agree: the enumerator in ColorToken, a
// getter below and a Q_PROPERTY here. Without the Q_PROPERTY the getter still works from C++, but
// QML reads undefined.
class ColorTokensAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor canvas READ canvas NOTIFY tokensChanged)
    Q_PROPERTY(QColor cardFill READ cardFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor cardShadow READ cardShadow NOTIFY tokensChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY tokensChanged)
    Q_PROPERTY(QColor cardEdge READ cardEdge NOTIFY tokensChanged)
    Q_PROPERTY(QColor limeGlow READ limeGlow NOTIFY tokensChanged)
    Q_PROPERTY(QColor limeGlowSoft READ limeGlowSoft NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentMuted READ accentMuted NOTIFY tokensChanged)
    Q_PROPERTY(QColor dotGrid READ dotGrid NOTIFY tokensChanged)
    Q_PROPERTY(QColor glassTop READ glassTop NOTIFY tokensChanged)
    Q_PROPERTY(QColor glassMiddle READ glassMiddle NOTIFY tokensChanged)
    Q_PROPERTY(QColor glassBottom READ glassBottom NOTIFY tokensChanged)
    Q_PROPERTY(QColor glassRim READ glassRim NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentGlyph READ accentGlyph NOTIFY tokensChanged)
    Q_PROPERTY(QColor glassSheen READ glassSheen NOTIFY tokensChanged)
    Q_PROPERTY(QColor heroLime READ heroLime NOTIFY tokensChanged)
    Q_PROPERTY(QColor heroGreen READ heroGreen NOTIFY tokensChanged)
    Q_PROPERTY(QColor heroSpark READ heroSpark NOTIFY tokensChanged)
    Q_PROPERTY(QColor heroShadow READ heroShadow NOTIFY tokensChanged)
    Q_PROPERTY(QColor subtleFill READ subtleFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor ink READ ink NOTIFY tokensChanged)
    Q_PROPERTY(QColor inkSecondary READ inkSecondary NOTIFY tokensChanged)
    Q_PROPERTY(QColor inkTertiary READ inkTertiary NOTIFY tokensChanged)
    Q_PROPERTY(QColor lime READ lime NOTIFY tokensChanged)
    Q_PROPERTY(QColor onLime READ onLime NOTIFY tokensChanged)
    Q_PROPERTY(QColor track READ track NOTIFY tokensChanged)
    Q_PROPERTY(QColor mapShade4 READ mapShade4 NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentStrong READ accentStrong NOTIFY tokensChanged)
    Q_PROPERTY(QColor positive READ positive NOTIFY tokensChanged)
    Q_PROPERTY(QColor warningFill READ warningFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY tokensChanged)
    Q_PROPERTY(QColor amber READ amber NOTIFY tokensChanged)
    Q_PROPERTY(QColor caution READ caution NOTIFY tokensChanged)
    Q_PROPERTY(QColor critical READ critical NOTIFY tokensChanged)
    Q_PROPERTY(QColor criticalFill READ criticalFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor hoverFill READ hoverFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor inkStrong READ inkStrong NOTIFY tokensChanged)
    Q_PROPERTY(QColor inkOnTint READ inkOnTint NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentInk READ accentInk NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentBright READ accentBright NOTIFY tokensChanged)
    Q_PROPERTY(QColor panelFill READ panelFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor memoryCached READ memoryCached NOTIFY tokensChanged)
    Q_PROPERTY(QColor memoryApps READ memoryApps NOTIFY tokensChanged)
    Q_PROPERTY(QColor memoryWired READ memoryWired NOTIFY tokensChanged)
    Q_PROPERTY(QColor memoryCompressed READ memoryCompressed NOTIFY tokensChanged)
    Q_PROPERTY(QColor toggleOff READ toggleOff NOTIFY tokensChanged)
    Q_PROPERTY(QColor good READ good NOTIFY tokensChanged)
    Q_PROPERTY(QColor pressedFill READ pressedFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor mutedFill READ mutedFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor hoverTint READ hoverTint NOTIFY tokensChanged)
    Q_PROPERTY(QColor wellFill READ wellFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor barTrack READ barTrack NOTIFY tokensChanged)
    Q_PROPERTY(QColor negativeFill READ negativeFill NOTIFY tokensChanged)
    Q_PROPERTY(QColor border READ border NOTIFY tokensChanged)
    Q_PROPERTY(QColor checkboxBorder READ checkboxBorder NOTIFY tokensChanged)
    Q_PROPERTY(QColor checkboxDisabled READ checkboxDisabled NOTIFY tokensChanged)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY tokensChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY tokensChanged)
    Q_PROPERTY(QColor onCritical READ onCritical NOTIFY tokensChanged)
    Q_PROPERTY(QColor limeEdge READ limeEdge NOTIFY tokensChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY tokensChanged)
    // The seven ramp steps in the subtree's scheme; a binding indexes it to follow a scheme change.
    Q_PROPERTY(QList<QColor> ramp READ ramp NOTIFY tokensChanged)

public:
    // The argument is the object that the properties are attached to. Its position in the item
    // tree matters, because the scheme belongs to a subtree and not to the application as a whole.
    explicit ColorTokensAttached(QObject* object);

    // The getters from here to limeEdge follow one pattern: each names its enumerator and leaves
    // the choice of scheme to token(). For example, `Color.canvas` calls canvas(), which returns
    // token(ColorToken::canvas). Keeping the lookup in one place means that a getter cannot
    // disagree with the others about the current scheme.
    [[nodiscard]] QColor canvas() const { return token(ColorToken::canvas); }
    [[nodiscard]] QColor cardFill() const { return token(ColorToken::cardFill); }
    [[nodiscard]] QColor cardShadow() const { return token(ColorToken::cardShadow); }
    [[nodiscard]] QColor hairline() const { return token(ColorToken::hairline); }
    [[nodiscard]] QColor cardEdge() const { return token(ColorToken::cardEdge); }
    [[nodiscard]] QColor limeGlow() const { return token(ColorToken::limeGlow); }
    [[nodiscard]] QColor limeGlowSoft() const { return token(ColorToken::limeGlowSoft); }
    [[nodiscard]] QColor accentMuted() const { return token(ColorToken::accentMuted); }
    [[nodiscard]] QColor dotGrid() const { return token(ColorToken::dotGrid); }
    // The glass colours are separate tokens, and nothing here derives one from another. A gradient
    // built from top, middle and bottom has to bind all three; the shared signal then refreshes
    // them together.
    [[nodiscard]] QColor glassTop() const { return token(ColorToken::glassTop); }
    [[nodiscard]] QColor glassMiddle() const { return token(ColorToken::glassMiddle); }
    [[nodiscard]] QColor glassBottom() const { return token(ColorToken::glassBottom); }
    [[nodiscard]] QColor glassRim() const { return token(ColorToken::glassRim); }
    [[nodiscard]] QColor accentGlyph() const { return token(ColorToken::accentGlyph); }
    [[nodiscard]] QColor glassSheen() const { return token(ColorToken::glassSheen); }
    [[nodiscard]] QColor heroLime() const { return token(ColorToken::heroLime); }
    [[nodiscard]] QColor heroGreen() const { return token(ColorToken::heroGreen); }
    [[nodiscard]] QColor heroSpark() const { return token(ColorToken::heroSpark); }
    [[nodiscard]] QColor heroShadow() const { return token(ColorToken::heroShadow); }
    [[nodiscard]] QColor subtleFill() const { return token(ColorToken::subtleFill); }
    [[nodiscard]] QColor ink() const { return token(ColorToken::ink); }
    [[nodiscard]] QColor inkSecondary() const { return token(ColorToken::inkSecondary); }
    [[nodiscard]] QColor inkTertiary() const { return token(ColorToken::inkTertiary); }
    [[nodiscard]] QColor lime() const { return token(ColorToken::lime); }
    [[nodiscard]] QColor onLime() const { return token(ColorToken::onLime); }
    [[nodiscard]] QColor track() const { return token(ColorToken::track); }
    // A token in its own right, looked up by enumerator like its neighbours and not by indexing
    // ramp().
    [[nodiscard]] QColor mapShade4() const { return token(ColorToken::mapShade4); }
    [[nodiscard]] QColor accentStrong() const { return token(ColorToken::accentStrong); }
    [[nodiscard]] QColor positive() const { return token(ColorToken::positive); }
    [[nodiscard]] QColor warningFill() const { return token(ColorToken::warningFill); }
    [[nodiscard]] QColor warning() const { return token(ColorToken::warning); }
    [[nodiscard]] QColor amber() const { return token(ColorToken::amber); }
    [[nodiscard]] QColor caution() const { return token(ColorToken::caution); }
    [[nodiscard]] QColor critical() const { return token(ColorToken::critical); }
    [[nodiscard]] QColor criticalFill() const { return token(ColorToken::criticalFill); }
    [[nodiscard]] QColor hoverFill() const { return token(ColorToken::hoverFill); }
    [[nodiscard]] QColor inkStrong() const { return token(ColorToken::inkStrong); }
    [[nodiscard]] QColor inkOnTint() const { return token(ColorToken::inkOnTint); }
    [[nodiscard]] QColor accentText() const { return token(ColorToken::accentText); }
    [[nodiscard]] QColor accentInk() const { return token(ColorToken::accentInk); }
    [[nodiscard]] QColor accentBright() const { return token(ColorToken::accentBright); }
    [[nodiscard]] QColor panelFill() const { return token(ColorToken::panelFill); }
    [[nodiscard]] QColor memoryCached() const { return token(ColorToken::memoryCached); }
    [[nodiscard]] QColor memoryApps() const { return token(ColorToken::memoryApps); }
    [[nodiscard]] QColor memoryWired() const { return token(ColorToken::memoryWired); }
    [[nodiscard]] QColor memoryCompressed() const { return token(ColorToken::memoryCompressed); }
    [[nodiscard]] QColor toggleOff() const { return token(ColorToken::toggleOff); }
    [[nodiscard]] QColor good() const { return token(ColorToken::good); }
    [[nodiscard]] QColor pressedFill() const { return token(ColorToken::pressedFill); }
    [[nodiscard]] QColor mutedFill() const { return token(ColorToken::mutedFill); }
    // Not interchangeable with hoverFill: the two have their own enumerators, as do pressedFill
    // and mutedFill. Because they all return a QColor, using the wrong one compiles without
    // complaint and shows only on screen.
    [[nodiscard]] QColor hoverTint() const { return token(ColorToken::hoverTint); }
    [[nodiscard]] QColor wellFill() const { return token(ColorToken::wellFill); }
    [[nodiscard]] QColor barTrack() const { return token(ColorToken::barTrack); }
    [[nodiscard]] QColor negativeFill() const { return token(ColorToken::negativeFill); }
    [[nodiscard]] QColor border() const { return token(ColorToken::border); }
    [[nodiscard]] QColor checkboxBorder() const { return token(ColorToken::checkboxBorder); }
    [[nodiscard]] QColor checkboxDisabled() const { return token(ColorToken::checkboxDisabled); }
    [[nodiscard]] QColor focusRing() const { return token(ColorToken::focusRing); }
    [[nodiscard]] QColor scrim() const { return token(ColorToken::scrim); }
    [[nodiscard]] QColor onCritical() const { return token(ColorToken::onCritical); }
    // Last of the one-token getters. The members after it take an argument or return something
    // other than a single fixed token.
    [[nodiscard]] QColor limeEdge() const { return token(ColorToken::limeEdge); }

    // Lets QML choose things that are not colours by scheme. It notifies through tokensChanged
    // like the colours, so a binding that mixes `Color.dark` with a token needs no second signal.
    [[nodiscard]] bool dark() const;
    // Returns the whole list by value. A binding such as `Color.ramp[2]` first reads the property,
    // which registers tokensChanged as a dependency, and then indexes the result; that is why it
    // follows a scheme change while a call to rampShade() does not.
    [[nodiscard]] QList<QColor> ramp() const;
    // One ramp step for a list position: 7 and above share the palest step, a negative index takes the
    // strongest. A lookup at call time: a binding that must follow a scheme change reads `ramp` instead.
    Q_INVOKABLE QColor rampShade(int index) const;
    // The common path behind the colour getters, also open to C++ callers that hold an enumerator.
    // It is neither a property nor invokable, so QML cannot call it and has to use the named
    // properties.
    [[nodiscard]] QColor token(ColorToken token) const;

signals:
    // Carries no argument and does not say which token changed, so an emission makes every binding
    // on this object's properties evaluate again, even one whose colour is the same in both
    // schemes. Dropping it from a Q_PROPERTY would leave that property's bindings at their old
    // value.
    void tokensChanged();

private:
    // Kept private, so outside code learns the scheme through dark() or through the resolved
    // colours.
    [[nodiscard]] ColorScheme scheme() const;

    // A guarded pointer that does not own its target. EnvironmentAttached is created as a QObject
    // child of the object it describes and is deleted with that object, at which point this
    // pointer becomes null instead of dangling.
    QPointer<EnvironmentAttached> environment_;
};

} // namespace sorvane
