#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

namespace sorvane {

// Runs `work` on `pool` and hands its result to `then` on `owner`'s thread, unless the owner is gone by
// then. The owner waits for its pool before it goes, so the worker may still post to it.
template <class Work, class Then> void runInBackground(QThreadPool& pool, QObject* owner, Work work, Then then) {
    QPointer<QObject> alive(owner);
    pool.start([owner, alive, work = std::move(work), then = std::move(then)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            owner,
            [alive, then, result = std::move(result)] {
                if (alive) then(result);
            },
            Qt::QueuedConnection);
    });
}

// A started promise that a continuation finishes; one left unfinished when its owner goes away is
// cancelled.
inline std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

// Finishes `promise` once `future` ends, finished or cancelled, on `context`'s thread.
inline void finishWhenDone(QFuture<void> future, QObject* context, const std::shared_ptr<QPromise<void>>& promise) {
    future.then(context, [promise] { promise->finish(); }).onCanceled(context, [promise] { promise->finish(); });
}

// A progress report a worker may make as often as it likes: the latest value is kept and at most one
// event is pending on `owner`'s thread, which hands `apply` the newest value unless the owner is gone.
template <class Value>
std::function<void(Value)> coalescedProgress(QObject* owner, std::function<void(Value)> apply) {
    struct Mailbox {
        std::atomic<Value> latest{};
        std::atomic<bool> posted{false};
    };
    auto mailbox = std::make_shared<Mailbox>();
    QPointer<QObject> alive(owner);
    return [owner, alive, mailbox, apply = std::move(apply)](Value value) {
        mailbox->latest.store(value);
        if (mailbox->posted.exchange(true)) return;
        QMetaObject::invokeMethod(
            owner,
            [alive, mailbox, apply] {
                // Cleared before reading, so a value stored after the read posts again.
                mailbox->posted.store(false);
                const Value latest = mailbox->latest.load();
                if (alive) apply(latest);
            },
            Qt::QueuedConnection);
    };
}

} // namespace sorvane
