// The back ends this machine has, for tests that run a check on each.
#pragma once

#include <vector>

#include "arith/arith.h"

namespace velq::arith_test {

inline std::vector<Backend> available_backends() {
    std::vector<Backend> all{Backend::Software};
    if (x87_available()) all.push_back(Backend::X87);
    return all;
}

inline const char* backend_name(Backend backend) { return backend == Backend::X87 ? "x87" : "software"; }

}  // namespace velq::arith_test
