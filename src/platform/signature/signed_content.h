// What a package's code signature covers: the digest it was made with and
// the bytes that digest runs over. Knowing it apart from the check lets the
// digest be computed elsewhere: as the package downloads, or in one read
// together with other digests.
#pragma once

#include <openssl/evp.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/binary_reader.h"
#include "platform/signature/openssl_handles.h"
#include "platform/signature/pe_signature_layout.h"

namespace platform::codesign {

struct SignedContent {
    const EVP_MD* digestType = nullptr;
    // In file order, not overlapping.
    std::vector<ByteRange> ranges;

    // The same digest, however it was fetched, over the same ranges.
    bool operator==(const SignedContent& other) const;
};

// An open (not finished) digest of the content; null when its bytes cannot
// be read. A CMS signer finishes it the way its own check would.
using ContentDigester = std::function<MdContextPtr(const SignedContent& content)>;

// Reads the content's ranges from `file`, which must outlive the digester.
ContentDigester fileDigester(BoundedReader& file);

// What can be said before every byte is there, from a reader that refuses
// the bytes not yet written. Either the whole answer (complete), or a
// certain beginning: ranges the final content starts with, and the digest
// most signatures use in place of the one the missing bytes will name.
struct SignedContentPreview {
    SignedContent content;
    bool complete = false;
};
std::optional<SignedContentPreview> previewSignedContent(BoundedReader& partialFile);

}  // namespace platform::codesign
