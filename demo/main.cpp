// qh-demo-services: the maker's services on 127.0.0.1 for the demo run.
#include <csignal>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "demo/demo_services.h"

namespace {

// Turns the command line into demo::Options, starts the services with them and then sleeps until
// SIGINT or SIGTERM arrives. Parsing is all or nothing: a single unknown, repeated or malformed
// argument yields no options, and main prints the usage text and exits with 2. A start that fails
// exits with 1, a stop by signal with 0.
constexpr int kBadArguments = 2;

void printUsage() {
    std::cerr
        << "usage: qh-demo-services --port N --requests FILE [--config-answer FILE]\n"
           "                        [--files DIR]\n"
           "                        [--fail none|status500|stall|stallfiles|close|shortfiles]\n"
           "                        [--rate BYTES_PER_S]\n";
}

// A decimal number of at most `digits` digits.
std::optional<uint64_t> parseNumber(const std::string& text, size_t digits) {
    // The digit check also refuses signs and blanks, which stoull would accept. The length limit
    // keeps stoull from throwing: callers pass 5 or 12, and a uint64_t holds any number of 19
    // digits.
    if (text.empty() || text.size() > digits ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(text);
}

std::optional<int> parsePort(const std::string& text) {
    const auto port = parseNumber(text, 5);
    // Five digits still reach 99999, so the range needs its own check: 65535 passes, 65536 does
    // not.
    if (!port || *port > 65535) return std::nullopt;
    return static_cast<int>(*port);
}

std::optional<demo::Options> parseArguments(int argc, char** argv) {
    std::map<std::string, std::string> values;
    // Arguments come in pairs, the name at i and its value at i + 1. A name left without a value
    // at the end is caught by the i + 1 >= argc test below.
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        static const std::set<std::string> kKnown{"--port",  "--requests", "--config-answer",
                                                  "--files", "--fail",     "--rate"};
        if (!kKnown.contains(name) || i + 1 >= argc || values.contains(name)) return std::nullopt;
        values[name] = argv[i + 1];
    }
    if (!values.contains("--port") || !values.contains("--requests")) return std::nullopt;
    const auto port = parsePort(values["--port"]);
    if (!port || values["--requests"].empty()) return std::nullopt;

    demo::Options options;
    options.port = *port;
    options.requestsFile = values["--requests"];
    // operator[] yields an empty string for an option that was not given, so an absent option and
    // an empty value look the same from here on.
    options.configAnswerFile = values["--config-answer"];
    options.filesDir = values["--files"];
    if (values.contains("--fail")) {
        const auto mode = demo::parseFailMode(values["--fail"]);
        if (!mode) return std::nullopt;
        options.fail = *mode;
    }
    if (values.contains("--rate")) {
        constexpr size_t kMostRateDigits = 12;
        const auto rate = parseNumber(values["--rate"], kMostRateDigits);
        if (!rate || *rate == 0) return std::nullopt;
        options.rateBytesPerSecond = *rate;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parseArguments(argc, argv);
    if (!options) {
        printUsage();
        return kBadArguments;
    }

    // Blocked before any thread starts, so every thread inherits the mask and
    // the signals are taken only by sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    demo::DemoServices services(*options);
    if (!services.start()) {
        std::cerr << "qh-demo-services: cannot listen on 127.0.0.1:" << options->port << "\n";
        return 1;
    }
    // Printed once start() has succeeded, and flushed by endl so that a process reading this
    // through a pipe sees it at once.
    std::cout << "listening on 127.0.0.1:" << services.port() << std::endl;

    int received = 0;
    // The signal is received as a plain return value, so stop() runs on the main thread and not
    // inside a signal handler, where few calls are allowed.
    sigwait(&signals, &received);
    services.stop();
    return 0;
}
