// The builder's one failure type: a message for the user, already complete.
#pragma once

#include <stdexcept>
#include <string>

struct BuildError : std::runtime_error {
    explicit BuildError(const std::string& message) : std::runtime_error(message) {}
};
