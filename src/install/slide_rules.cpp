/*
 * Turns slideshow positions into pixel offsets on a strip of pictures laid side by side. Position
 * 1 lies at offset 0, position 2 at one width and position 0 at two widths, with picture 1
 * repeated after the last picture so that moving on to it can continue in the same direction.
 * slideTransition picks the start and end offsets, and frameOffset places the frames between them.
 */
#include "install/slide_rules.h"

#include <string_view>

namespace install {

int dotForTick(int position, int dotCount) {
    return position >= 0 && position < dotCount ? position : 0;
}

std::optional<int> positionOfDot(int dot) {
    switch (dot) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 0;
        default:
            return std::nullopt;
    }
}

std::optional<SlideTransition> slideTransition(int from, int to, int count, int width) {
    if (count <= 1) return std::nullopt;
    // Both positions fit in one number: from 2 to 1 gives 21. With two pictures of width 650 that
    // runs from 650 to the repeated picture at 1300; with three it runs back to 0.
    const int code = from * 10 + to;
    switch (code) {
        case 1:
            return SlideTransition{code, 2 * width, 3 * width};
        case 2:
            return SlideTransition{code, 2 * width, width};
        case 10:
            return SlideTransition{code, 0, 2 * width};
        case 12:
            return SlideTransition{code, 0, width};
        case 20:
            return SlideTransition{code, width, 2 * width};
        case 21:
            return SlideTransition{code, width, count == 2 ? 2 * width : 0};
        default:
            return std::nullopt;
    }
}

int frameOffset(const SlideTransition& transition, int frame) {
    const int start = transition.startX;
    // From 0 to 650, each of the 25 frames moves 26 pixels: frame 10 lies at 260 and frame 25 at
    // 650. The last frame meets endX only when the distance is a multiple of kTransitionFrames.
    const int end = transition.endX;
    // The division comes first, as the frames have always been placed.
    return start < end ? start + (end - start) / kTransitionFrames * frame
                       : start - (start - end) / kTransitionFrames * frame;
}

int repeatedFirstOffset(int count, int width) {
    return count == 2 ? 2 * width : 3 * width;
}

std::string captionText(const std::string& text) {
    constexpr std::string_view kBreak = "{n}";
    const auto mark = text.find(kBreak);
    if (mark == std::string::npos) return text;
    // Appended piece by piece: replace() is falsely reported by GCC 12 (-Wrestrict).
    std::string drawn(text, 0, mark);
    drawn += '\n';
    drawn.append(text, mark + kBreak.size());
    return drawn;
}

bool hasWhiteCaptions(std::int32_t softwareId) {
    constexpr std::int32_t kWhiteCaptionsProduct = 10;
    return softwareId == kWhiteCaptionsProduct;
}

}  // namespace install
