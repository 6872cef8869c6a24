#pragma once

#include <cstddef>
#include <linux/futex.h>
#include <memory>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sorvane::testing {

// A thread of the calling process made without sharing its descriptor table, as a raw clone can make
// one: it starts with a copy of the table, and what either side opens or closes afterwards the other does
// not see. It shares the creator's thread-local storage, so `body` makes raw system calls only.
class OwnTableThread {
public:
    using Body = void (*)(void* argument);

    OwnTableThread(Body body, void* argument) : body_(body), argument_(argument) {
        constexpr int flags = CLONE_VM | CLONE_FS | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM |
                              CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID;
        made_ = ::clone(&OwnTableThread::start, stack_.get() + stackSize, flags, this, &tid_, nullptr, &tid_) > 0;
    }
    OwnTableThread(const OwnTableThread&) = delete;
    OwnTableThread& operator=(const OwnTableThread&) = delete;
    ~OwnTableThread() { join(); }

    [[nodiscard]] bool made() const { return made_; }

    // Waits until the thread has ended: the kernel clears its id then and wakes this wait.
    void join() {
        for (pid_t tid; (tid = __atomic_load_n(&tid_, __ATOMIC_ACQUIRE)) != 0;)
            ::syscall(SYS_futex, &tid_, FUTEX_WAIT, tid, nullptr, nullptr, 0);
    }

private:
    static constexpr std::size_t stackSize = 256 * 1024;

    __attribute__((no_sanitize_address)) static int start(void* self) {
        auto* thread = static_cast<OwnTableThread*>(self);
        thread->body_(thread->argument_);
        return 0;
    }

    std::unique_ptr<char[]> stack_ = std::make_unique<char[]>(stackSize);
    Body body_;
    void* argument_;
    pid_t tid_ = 0;
    bool made_ = false;
};

} // namespace sorvane::testing
