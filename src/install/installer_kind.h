// The kind of installer the product's package carries, fixed for a build.
#pragma once

namespace install {

enum class InstallerKind { InnoSetup, Nsis };

inline constexpr InstallerKind kInstallerKind = InstallerKind::InnoSetup;

// Slideshow period in milliseconds: Inno Setup installs take longer.
constexpr int slideInterval(InstallerKind kind) {
    return kind == InstallerKind::InnoSetup ? 7000 : 3000;
}

}  // namespace install
