#pragma once

#include <string>
#include <vector>

namespace sorvane {

// Variables this program sets for its own use, such as a toolkit's tuning, which the programs it starts
// must not inherit: they get the environment as the user gave it, a value the user set included.

// Sets `name` to `value` in this process for its own use, unless it is set already (the user's value is
// kept, and passed on); false when it was.
bool setForThisProcessOnly(const std::string& name, const std::string& value);

// The names of the variables set so.
std::vector<std::string> variablesForThisProcessOnly();

// The environment for a program this one starts, as "NAME=value" entries: this process's, less what it
// set for its own use.
std::vector<std::string> childEnvironment();

} // namespace sorvane
