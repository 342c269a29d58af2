// The geolocation service's CSV answer.
#pragma once

#include <string>
#include <string_view>

namespace weblog {

struct Geolocation {
    std::string country;
    std::string city;
    std::string publicAddress;
};

// Whether the answer reports a successful lookup ("success" anywhere).
bool isSuccessfulLookup(std::string_view body);

// Country from the second field, city from the sixth, the public address from
// the text after the last comma (line end excluded); missing fields give
// empty values.
Geolocation parseGeolocation(std::string_view body);

}  // namespace weblog
