/*
 * Extracts a server's validators from header text and decides whether two descriptions of a
 * package agree. Two comparisons of different strictness live here: answersAnotherPackage needs a
 * value on both sides before it sees a difference, while packageChange also counts a validator
 * that only one side has.
 */
#include "download/package_identity.h"

#include "download/response_headers.h"

namespace {

constexpr std::string_view kWeakMark = "W/";

// "name a -> b", with "none" for an empty side.
std::string describeChange(std::string_view name, std::string_view before, std::string_view after) {
    const auto shown = [](std::string_view text) {
        return text.empty() ? std::string("none") : std::string(text);
    };
    return std::string(name) + " " + shown(before) + " -> " + shown(after);
}

}  // namespace

ServerValidators validatorsOf(std::string_view headers) {
    // Narrowing to the last response keeps a redirect's own ETag or date from being taken for the
    // package's.
    const std::string_view last = response_headers::finalResponse(headers);
    ServerValidators validators;
    if (const auto etag = response_headers::firstValue(last, "ETag")) validators.etag = *etag;
    if (const auto date = response_headers::firstValue(last, "Last-Modified"))
        validators.lastModified = *date;
    return validators;
}

std::string ifRangeOf(const ServerValidators& validators) {
    // The date may be empty too, so a weak ETag without a date yields an empty result.
    if (!validators.etag.empty() && !validators.etag.starts_with(kWeakMark)) return validators.etag;
    return validators.lastModified;
}

bool answersAnotherPackage(const ServerValidators& expected, const ServerValidators& answer) {
    const auto differs = [](const std::string& ours, const std::string& theirs) {
        return !ours.empty() && !theirs.empty() && ours != theirs;
    };
    return differs(expected.etag, answer.etag) ||
           differs(expected.lastModified, answer.lastModified);
}

std::optional<std::string> packageChange(const PackageIdentity& recorded,
                                         const AnnouncedPackage& announced,
                                         const ServerValidators* answered) {
    const AnnouncedPackage& before = recorded.announced;
    if (!announced.md5.empty() && !response_headers::equalsNoCase(before.md5, announced.md5))
        return describeChange("announced MD5", before.md5, announced.md5);
    // A recorded size of 0 differs from any announced one: 0 against 500 gives "announced size
    // none -> 500". Without an announcement now, the recorded size is not compared.
    if (announced.size > 0 && before.size != announced.size)
        return describeChange("announced size", before.size > 0 ? std::to_string(before.size) : "",
                              std::to_string(announced.size));
    if (answered == nullptr) return std::nullopt;
    // Plain inequality, so an ETag that appeared or vanished since the record is a change as well.
    if (answered->etag != recorded.validators.etag)
        return describeChange("ETag", recorded.validators.etag, answered->etag);
    if (answered->lastModified != recorded.validators.lastModified)
        return describeChange("Last-Modified", recorded.validators.lastModified,
                              answered->lastModified);
    return std::nullopt;
}
