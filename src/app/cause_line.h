// The line a box adds to say in plain words why the network failed, in the
// box's language.
#pragma once

#include <QString>

#include "base/network_cause.h"
#include "skin/data/skin_package.h"

namespace app {

// Empty for no cause, and when the language file has no text for it.
QString causeLine(const skin::SkinPackage& package, const base::NetworkFailure& failure,
                  int language);

}  // namespace app
