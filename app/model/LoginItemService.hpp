#pragma once

#include <expected>
#include <string>

namespace sorvane {

// Why the login item could not be switched, for the log.
struct LoginItemError {
    std::string description;
    friend bool operator==(const LoginItemError&, const LoginItemError&) = default;
};

// Whether the desktop starts the application when the user logs in. Calls touch only small local
// files, so they are made on the interface thread.
class LoginItemService {
public:
    LoginItemService() = default;
    virtual ~LoginItemService() = default;
    LoginItemService(const LoginItemService&) = delete;
    LoginItemService& operator=(const LoginItemService&) = delete;

    // What the desktop will do at the next login, whoever set it.
    [[nodiscard]] virtual bool isEnabled() const = 0;
    virtual std::expected<void, LoginItemError> registerItem() = 0;
    virtual std::expected<void, LoginItemError> unregisterItem() = 0;
};

} // namespace sorvane
