// The files make_fixtures.sh generates before the signature tests run.
#pragma once

#include <optional>
#include <sstream>
#include <string>

#include "support/file_text.h"

namespace testsupport {

inline std::string signatureFixture(const std::string& name) {
    return std::string(QH_SIGNATURE_FIXTURES) + "/" + name;
}

inline std::string readFixture(const std::string& name) {
    return fileText(signatureFixture(name));
}

// The hex SHA-256 of a fixture certificate ("signer", "rogue_signer").
inline std::string fixturePin(const std::string& certificate) {
    std::string pin = readFixture(certificate + ".pin");
    while (!pin.empty() && pin.back() == '\n') pin.pop_back();
    return pin;
}

// Whether the reference verifier (osslsigncode or openssl cms) accepted the
// file under the test roots; nothing when it was not asked.
inline std::optional<bool> referenceAccepts(const std::string& file) {
    std::istringstream lines(readFixture("reference.txt"));
    std::string name;
    std::string verdict;
    while (lines >> name >> verdict) {
        if (name == file) return verdict == "ok";
    }
    return std::nullopt;
}

}  // namespace testsupport
