// The record's fields by the names that the skin's labels and the
// configuration service's answer give them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/configure.h"

namespace config::detail {

struct RecordField {
    std::string_view name;
    std::variant<std::int32_t CConfigure::*, std::int64_t CConfigure::*, std::string CConfigure::*>
        member;
    // Applied to the text before it is stored or read as a number.
    std::string (*decode)(std::string_view);
};

// What a number field does with text that holds no number.
enum class NoNumber { StoreZero, KeepField };

// The labels in the order they are read.
std::span<const RecordField> labelFields();
// The answer's elements; the language is not among them, as the service
// answers for the language it was asked about.
std::span<const RecordField> answerFields();

void assignField(CConfigure& record, const RecordField& field, std::string_view text,
                 NoNumber noNumber);

// Appends the package's URLs that are set to downloadUrls, main one first.
void appendDownloadUrls(CConfigure& record);

}  // namespace config::detail
