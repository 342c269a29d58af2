/*
 * Splits a comma-separated answer into views of body and copies three fields out by their
 * position.
 */
#include "weblog/geolocation.h"

#include <vector>

namespace weblog {

bool isSuccessfulLookup(std::string_view body) {
    return body.find("success") != std::string_view::npos;
}

Geolocation parseGeolocation(std::string_view body) {
    // The line end closes the record; it is no part of the last field.
    while (body.ends_with('\n') || body.ends_with('\r')) body.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = body.find(',', start);
        // After the last comma, comma is npos and the length exceeds what is left, so substr takes
        // the rest.
        fields.push_back(body.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    const auto field = [&](std::size_t index) {
        return index < fields.size() ? std::string(fields[index]) : std::string();
    };
    Geolocation location;
    location.country = field(1);
    location.city = field(5);
    // Without a comma there is no address; "a,b" gives "b" as both country and address.
    if (fields.size() > 1) location.publicAddress = std::string(fields.back());
    return location;
}

}  // namespace weblog
