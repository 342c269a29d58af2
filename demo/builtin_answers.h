// What the services answer when no script and no failure mode interferes.
#pragma once

#include <string>

#include "demo/answer.h"
#include "demo/demo_services.h"

namespace httplib {
struct Request;
}

namespace demo {

// honourRanges: package files answer a Range header with its part (206);
// otherwise they are always sent whole (200).
Answer builtInAnswer(const httplib::Request& req, const Options& options, const std::string& origin,
                     bool honourRanges = true);

}  // namespace demo
