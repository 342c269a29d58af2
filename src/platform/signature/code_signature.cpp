#include "platform/signature/code_signature.h"

#include <openssl/err.h>

#include <fstream>

#include "platform/binary_reader.h"
#include "platform/signature/appended_signature.h"
#include "platform/signature/authenticode.h"

namespace platform::codesign {

SignatureStatus verifyFileSignature(const std::string& path, const TrustPolicy& policy) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kUnreadableFile;
    return verifyStreamSignature(in, policy);
}

SignatureStatus verifyStreamSignature(std::istream& in, const TrustPolicy& policy) {
    // What OpenSSL reports along the way stays out of the caller's error queue.
    ERR_set_mark();
    BoundedReader file(in);
    // "MZ" opens every PE image; such a file is judged as one.
    const auto magic = file.read<2>(0);
    const SignatureStatus status = magic && (*magic)[0] == 'M' && (*magic)[1] == 'Z'
                                       ? verifyAuthenticode(file, policy)
                                       : verifyAppendedSignature(file, policy);
    ERR_pop_to_mark();
    return status;
}

}  // namespace platform::codesign
