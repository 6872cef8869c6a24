#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace sorvane {

// SIGTERM, SIGINT and SIGHUP (the session ending, the terminal's interrupt or hang-up) handed to the event
// loop as calls of `quit`, instead of ending the program where it stands. The handler only writes a byte
// to a pipe, which is all a signal handler may safely do; the loop reads it. One instance at a time; the
// signals' earlier handling comes back when it goes.
class QuitSignals final : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;
    Q_DISABLE_COPY_MOVE(QuitSignals)

private:
    void received();

    std::function<void()> quit_;
    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace sorvane
