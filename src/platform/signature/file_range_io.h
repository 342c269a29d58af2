// Streaming access to ranges of a possibly huge file for the digest checks.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/binary_reader.h"
#include "platform/signature/openssl_handles.h"
#include "platform/signature/pe_signature_layout.h"

namespace platform::codesign {

// The digest of the ranges, in order, read in small blocks; nothing when a
// range cannot be read.
std::optional<std::vector<std::uint8_t>> digestRanges(BoundedReader& file, const EVP_MD* md,
                                                      std::span<const ByteRange> ranges);

// A read-only BIO over [0, length) of `file`, which must outlive it.
BioPtr openFilePrefixBio(BoundedReader& file, std::uint64_t length);

}  // namespace platform::codesign
