#pragma once

#include <optional>
#include <string>

#include "sim_options.h"

// An option given for a model family that has no use for it (the event log of a gateway, the
// docked instruments of a detector), as a one-line reason naming the option and the family;
// nothing when every option given applies. A simulator refuses to start on such an option, so
// that a run never lacks the data its options seemed to ask for.
std::optional<std::string> OptionOutOfScope(const SimOptions& options, int family);
