/*
 * Opens a file or takes a stream, tells from its first two bytes which signature format applies,
 * and hands it to that format's verifier. Both entry points meet in verifyStreamSignature, which
 * also supplies a default digester and restores OpenSSL's error queue.
 */
#include "platform/signature/code_signature.h"

#include <openssl/err.h>

#include <fstream>

#include "platform/binary_reader.h"
#include "platform/signature/appended_signature.h"
#include "platform/signature/authenticode.h"

namespace platform::codesign {

SignatureStatus verifyFileSignature(const std::string& path, const TrustPolicy& policy,
                                    const ContentDigester& digester) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kUnreadableFile;
    return verifyStreamSignature(in, policy, digester);
}

SignatureStatus verifyStreamSignature(std::istream& in, const TrustPolicy& policy,
                                      const ContentDigester& digester) {
    // What OpenSSL reports along the way stays out of the caller's error queue.
    ERR_set_mark();
    BoundedReader file(in);
    const ContentDigester& digest = digester ? digester : fileDigester(file);
    const SignatureStatus status = looksLikePeImage(file)
                                       ? verifyAuthenticode(file, policy, digest)
                                       : verifyAppendedSignature(file, policy, digest);
    // Drops the errors queued since the mark and keeps older ones. An early return added above
    // would have to do this too.
    ERR_pop_to_mark();
    return status;
}

bool looksLikePeImage(BoundedReader& file) {
    // A file too short to give two bytes is not a PE image and goes to the appended-signature
    // check.
    const auto magic = file.read<2>(0);
    return magic && (*magic)[0] == 'M' && (*magic)[1] == 'Z';
}

}  // namespace platform::codesign
