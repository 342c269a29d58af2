// Stateless helpers over host services, channel tags and locale names.
// Failures fold into an empty or false result; nothing throws or shows UI.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/signature/code_signature.h"

namespace FuntionImpl {

// Text conversions. Texts are UTF-8 throughout, so these validate instead of
// converting: invalid sequences become U+FFFD rather than passing on unseen.
std::string ToAnsi(std::string_view text);
std::string ToWide(std::string_view text);
std::string ToUtf8(std::string_view text);

// The operating system's name (its os-release description here).
std::string GetOSName();
// Whether the operating system is 64-bit.
bool IsWow64();

// Registry strings of at most 259 bytes (a 260-byte buffer with terminator);
// a longer value reads as empty text.
std::string RegReadString(platform::RegistryRoot root, std::string_view subKey,
                          std::string_view valueName);
bool RegWriteString(platform::RegistryRoot root, std::string_view subKey,
                    std::string_view valueName, std::string_view text);

// Depth-first search of the sub-folders of folder (which ends in "/") for
// name; entries are visited in name order, symbolic links are not followed.
std::string FindFileInTree(const std::string& folder, const std::string& name);

// "%d.%d.%d.%d" of a file's version resource or build stamp; empty otherwise.
std::string GetFileVersionText(const std::string& path);

// Verifies the file's embedded code signature under the trusted roots and
// signer pin of the settings, and logs the verdict with its message. The
// digester, when given, supplies the digest of the signed content.
platform::codesign::SignatureStatus CheckEmbeddedSignature(
    const std::string& path, const platform::codesign::ContentDigester& digester = {});
// True only when the signature verified.
bool VerifyEmbeddedSignature(const std::string& path,
                             const platform::codesign::ContentDigester& digester = {});

// Exact, case-sensitive test for a ".exe" ending.
bool EndsWithExe(std::string_view text);

// Statistics breakdowns.
std::string TrafficTypeForSite(std::int32_t siteId);
std::string ChannelTagForSite(std::int32_t siteId, std::string_view packageUrl);
std::string UiLocaleName();
std::string UiLocaleNameForLanguageId(std::uint16_t languageId);

}  // namespace FuntionImpl
