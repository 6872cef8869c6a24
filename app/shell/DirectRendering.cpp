#include "app/shell/DirectRendering.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/uio.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace sorvane {
namespace {

using Freed = std::unique_ptr<void, decltype(&std::free)>;

bool offersExtension(xcb_connection_t* connection, const char* name) {
    const Freed reply(
        xcb_query_extension_reply(
            connection, xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply && static_cast<xcb_query_extension_reply_t*>(reply.get())->present;
}

// DRI3's Open request: the server answers with a file descriptor of its render device, or an error where it
// has none (every server offers the extension, Xvfb included). Sent by hand, as the protocol's own library
// is one more dependency for one request.
bool handsOutRenderDevice(xcb_connection_t* connection, xcb_window_t root) {
    static xcb_extension_t dri3{"DRI3", 0};
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &dri3);
    if (!extension || !extension->present) return false;
    struct {
        std::uint8_t major = 0; // set by xcb
        std::uint8_t minor = 0; // set by xcb
        std::uint16_t length = 0;
        std::uint32_t drawable = 0;
        std::uint32_t provider = 0;
    } body;
    body.drawable = root;
    constexpr std::uint8_t openRequest = 1;
    const xcb_protocol_request_t request{2, &dri3, openRequest, 0};
    // xcb writes the header into the two places before the request's own.
    iovec parts[4]{};
    parts[2].iov_base = &body;
    parts[2].iov_len = sizeof body;
    const unsigned int sequence =
        xcb_send_request(connection, XCB_REQUEST_CHECKED | XCB_REQUEST_REPLY_FDS, parts + 2, &request);
    xcb_generic_error_t* error = nullptr;
    const Freed reply(xcb_wait_for_reply(connection, sequence, &error), &std::free);
    std::free(error);
    if (!reply) return false;
    constexpr int replySize = 32;
    const auto* header = static_cast<const std::uint8_t*>(reply.get());
    const int descriptors = header[1];
    const int* fds = xcb_get_reply_fds(connection, reply.get(), replySize);
    for (int i = 0; i < descriptors; ++i) ::close(fds[i]);
    return descriptors > 0;
}

} // namespace

bool displayRendersDirectly() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return wayland && *wayland;
    }
    // Under Wayland this asks its X server, which renders as directly as the compositor.
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    bool direct = false;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        direct = handsOutRenderDevice(connection, root) || offersExtension(connection, "DRI2");
    }
    xcb_disconnect(connection);
    return direct;
}

} // namespace sorvane
