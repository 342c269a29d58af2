// Where the POST client keeps its cookies between runs.
#pragma once

#include <filesystem>

namespace weblog {

// <user state folder>/quornhaven/cloud, the folder created private to the
// user when missing; empty when there is no usable state folder.
std::filesystem::path cookieFile();

}  // namespace weblog
