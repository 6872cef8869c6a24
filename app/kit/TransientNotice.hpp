#pragma once

#include <chrono>
#include <memory>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/kit/NoticeTimer.hpp"

namespace sorvane {

// A short-lived confirmation: `show()` makes it visible and (re)starts a 3-second timer that hides it;
// only the last show's timer hides it. It holds no text: screens show their own while `visible` is true.
class TransientNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    static constexpr std::chrono::milliseconds duration{3000};

    // Times itself on the clock that keeps counting through sleep.
    explicit TransientNotice(QObject* parent = nullptr);
    TransientNotice(std::unique_ptr<NoticeTimer> timer, QObject* parent);
    ~TransientNotice() override;
    Q_DISABLE_COPY_MOVE(TransientNotice)

    [[nodiscard]] bool visible() const { return visible_; }
    Q_INVOKABLE void show();

signals:
    void visibleChanged();

private:
    void setVisible(bool visible);

    std::unique_ptr<NoticeTimer> timer_;
    bool visible_ = false;
};

} // namespace sorvane
