// What the services answer when no script and no failure mode interferes.
#pragma once

#include <string>

#include "demo/answer.h"
#include "demo/demo_services.h"

namespace httplib {
struct Request;
}

namespace demo {

Answer builtInAnswer(const httplib::Request& req, const Options& options,
                     const std::string& origin);

}  // namespace demo
