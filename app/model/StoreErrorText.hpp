#pragma once

#include <string>

#include "cleanup/StoreError.hpp"

namespace sorvane {

// A failed write to one of the data files, as one log line; the user is never shown it.
std::string describeStoreError(const StoreError& error);

} // namespace sorvane
