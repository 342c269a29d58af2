// Shared set-up of the fuzz targets: the diagnostic log stays quiet, so that
// runs measure the parsers rather than the terminal.
#pragma once

#include <easylogging++.h>

namespace fuzzsupport {

inline void silenceLog() {
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToFile, "false");
}

}  // namespace fuzzsupport
