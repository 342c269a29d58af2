// Digests over ranges of a possibly huge file, for the signature checks.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/binary_reader.h"
#include "platform/signature/openssl_handles.h"
#include "platform/signature/pe_signature_layout.h"

namespace platform::codesign {

// An open digest of the ranges, in order, read in fixed blocks; null when a
// range cannot be read.
MdContextPtr digestRanges(BoundedReader& file, const EVP_MD* md, std::span<const ByteRange> ranges);

// The value of an open digest, which stays open; empty when it cannot be had.
std::vector<std::uint8_t> digestValue(const EVP_MD_CTX* context);

// Bytes as lowercase hexadecimal digits, two per byte.
std::string lowercaseHex(std::span<const std::uint8_t> bytes);

}  // namespace platform::codesign
