#pragma once

#include <chrono>

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "cleanup/PackageRemoving.hpp"

namespace sorvane {

// Removes Debian packages through PackageKit, the system service the desktop's software centre uses; its
// polkit rules ask an administrator through the desktop's agent. One transaction per question: the
// installed package by name, what installed depends on it, what its removal would remove, then the removal
// of that package alone. Safe to use from a worker thread; each transaction waits at most the time limit.
class PackageKitRemover final : public PackageRemoving {
public:
    explicit PackageKitRemover(QDBusConnection connection = QDBusConnection::systemBus(),
                               std::chrono::milliseconds timeLimit = std::chrono::minutes(10));

    [[nodiscard]] bool available() const override;
    [[nodiscard]] std::expected<void, Refusal> remove(const std::string& package) const override;

private:
    struct Outcome {
        bool started = false;  // the transaction was made and took the request
        bool finished = false; // it ended within the time limit
        bool succeeded = false;
        QStringList packageIds; // of its "Package" signals, in order
        QString error;          // of its "ErrorCode" signal, or the refused call's
        bool notAuthorized = false;
    };

    // Runs `method` with `arguments` on a fresh transaction and gathers what it reports until it finishes.
    [[nodiscard]] Outcome transaction(const QString& method, const QVariantList& arguments) const;

    QDBusConnection connection_;
    int timeLimitMilliseconds_;
};

} // namespace sorvane
