// The key=value lines of a Desktop Entry file's text.
#pragma once

#include <map>
#include <sstream>
#include <string>

namespace demoproducttest {

inline std::map<std::string, std::string> entryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

}  // namespace demoproducttest
