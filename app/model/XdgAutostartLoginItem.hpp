#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/LoginItemService.hpp"

namespace sorvane {

// The login item as a desktop entry in the user's autostart folder, which every freedesktop session
// starts at login. The entry is the application's alone: registering replaces it, unregistering removes
// it.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // `name` is the entry's file name without ".desktop"; `executable` is what the entry starts.
    XdgAutostartLoginItem(std::filesystem::path autostartFolder, std::string_view name,
                          std::filesystem::path executable);

    // "$XDG_CONFIG_HOME/autostart", or "<home>/.config/autostart" when that is unset or not absolute.
    static std::filesystem::path autostartFolder(std::string_view configHome, std::string_view home);
    // The entry for the running program in the current user's autostart folder.
    static std::shared_ptr<XdgAutostartLoginItem> forCurrentUser(std::filesystem::path executable);

    // The desktop entry's text; none when the path cannot be written into an entry (not UTF-8, or
    // holding control characters).
    static std::optional<std::string> desktopEntry(std::string_view executable);
    // False when the entry's group hides it ("Hidden=true") or a session switch turned it off
    // ("X-GNOME-Autostart-enabled=false"), as the desktop's own settings do.
    static bool entryIsActive(std::string_view text);

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    [[nodiscard]] bool isEnabled() const override;
    std::expected<void, LoginItemError> registerItem() override;
    std::expected<void, LoginItemError> unregisterItem() override;

private:
    std::filesystem::path file_;
    std::filesystem::path executable_;
};

} // namespace sorvane
