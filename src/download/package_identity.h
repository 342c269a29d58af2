// What tells one package from another across runs: what the configuration
// announced about it and the validators its server answers with. Bytes of
// one package are never completed with bytes of another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The configuration's word on the package.
struct AnnouncedPackage {
    std::string md5;        // hex, any case; empty when none was announced
    std::int64_t size = 0;  // bytes; 0 when none was announced
};

// The server's validators of the package, as it sent them.
struct ServerValidators {
    std::string etag;  // quotes and any weak mark "W/" included
    std::string lastModified;

    bool operator==(const ServerValidators&) const = default;
};

// What the resume file records of the package its bytes belong to.
struct PackageIdentity {
    AnnouncedPackage announced;
    ServerValidators validators;
};

// The validators of the last response in header text; empty when it has none.
ServerValidators validatorsOf(std::string_view headers);

// What a ranged request sends as If-Range: the ETag when it is strong (a
// weak one may not be used there), else the Last-Modified date; empty when
// the server gave neither.
std::string ifRangeOf(const ServerValidators& validators);

// Whether an answer comes from another package than expected: a validator
// both sides have differs. An answer without validators tells nothing.
bool answersAnotherPackage(const ServerValidators& expected, const ServerValidators& answer);

// Why the package now differs from the one a resume file recorded, for the
// log; nothing when it is the same. What is known now must equal what was
// recorded: the announcement when there is one, the validators when the
// server the bytes come from answered (answered is null when it did not).
// A file without a record of something known now cannot show that its
// bytes are of this package.
std::optional<std::string> packageChange(const PackageIdentity& recorded,
                                         const AnnouncedPackage& announced,
                                         const ServerValidators* answered);
