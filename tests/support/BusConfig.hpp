#pragma once

#include <string>

namespace sorvane::testing {

// The configuration of a bus of the given type ("session" or "system") listening on `socket`, where
// anyone may own, send and receive anything.
inline std::string openBusConfig(const std::string& type, const std::string& socket) {
    return "<busconfig><type>" + type + "</type><listen>unix:path=" + socket +
           "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
           "<allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>";
}

} // namespace sorvane::testing
