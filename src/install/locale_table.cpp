// The UI language identifiers that choose a start language, with the
// country or region each stands for.
#include "install/language_rules.h"

#include <array>

namespace install {
namespace {

// In a Windows identifier the low ten bits are the language and the bits above the regional
// variant: 3084 is 3 * 1024 + 12, French in Canada. Rows match on the full number only, so 2049,
// another Arabic variant, is not taken as Arabic but falls back to English. Names may repeat
// ("Canada" has two rows) and cannot serve as keys; they are sent as event labels, so a changed
// spelling changes the label. Keep the size equal to the row count, since a spare row would be
// zeroed and match identifier 0.
constexpr std::array<LocaleRow, 64> kLocaleRows{{
    {1033, "America", 0},
    {2057, "Britain", 0},
    {3081, "Australia", 0},
    {4105, "Canada", 0},
    {5129, "New Zealand", 0},
    {6153, "Ireland", 0},
    {7177, "S. Africa", 0},
    {8201, "Jamaica", 0},
    {9225, "Caribbean", 0},
    {10249, "Belize", 0},
    {11273, "Trinidad", 0},
    {1041, "Japan", 1},
    {2052, "China", 2},
    {1034, "Spain", 3},
    {3082, "Spain", 3},
    {2058, "Mexico", 3},
    {4106, "Guatemala", 3},
    {5130, "Costa Rica", 3},
    {6154, "Panama", 3},
    {7178, "Dominican Republic", 3},
    {8202, "Venezuela", 3},
    {9226, "Columbia", 3},
    {10250, "Peru", 3},
    {11274, "Argentina", 3},
    {12298, "Ecuador", 3},
    {13322, "Chile", 3},
    {14346, "Uruguay", 3},
    {15370, "Paraguay", 3},
    {16394, "bolivia", 3},
    {17418, "Salvatore", 3},
    {18442, "Honduras", 3},
    {19466, "Nicaragua", 3},
    {20490, "Puerto Rico", 3},
    {1031, "Germany", 4},
    {2055, "Switzerland", 4},
    {3079, "Austria", 4},
    {4103, "Luxembourg", 4},
    {5127, "Liechtenstein", 4},
    {1036, "France", 5},
    {2060, "Belgium", 5},
    {3084, "Canada", 5},
    {4108, "Switzerland", 5},
    {5132, "Luxembourg", 5},
    {1049, "Russia", 6},
    {1046, "Brazil", 7},
    {2070, "Portugal", 7},
    {1025, "Arab", 8},
    {1040, "Italy", 9},
    {2064, "Swiss", 9},
    {1028, "Taiwan", 10},
    {3076, "HongKong", 10},
    {1042, "Korea", 11},
    {2066, "Korea (Johab)", 11},
    {1043, "Dutch (Standard)", 12},
    {2067, "Dutch (Belgian)", 12},
    {1057, "Indonesia (Bahasa)", 13},
    {1055, "Turkey", 14},
    {1081, "India", 15},
    {1054, "Thailand", 16},
    {1086, "Malaysia", 17},
    {2110, "Brunei Darussalam", 17},
    {1053, "Sweden", 18},
    {2077, "Finland", 18},
    {1029, "Czech Republic", 19},
}};

}  // namespace

std::span<const LocaleRow> localeTable() {
    // The span points into a constant with static lifetime, so it and the names in its rows stay
    // valid for the whole run.
    return kLocaleRows;
}

}  // namespace install
