// The slideshow's rules, apart from drawing: which dot the timer selects,
// which transition a change of dots draws, where each of its frames lies on
// the strip of pictures, and the caption text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace install {

inline constexpr int kSlideWidth = 650;
inline constexpr int kSlideHeight = 300;
inline constexpr int kTransitionFrames = 25;
inline constexpr int kFrameDelayMs = 50;

// The dot the timer selects for the position: that dot when it exists,
// else the first.
int dotForTick(int position, int dotCount);

// The position a selected dot stands for: 1 for the first dot, 2 for the
// second, 0 for the third; nothing for any other.
std::optional<int> positionOfDot(int dot);

struct SlideTransition {
    int code;    // from x 10 + to
    int startX;  // offsets into the strip
    int endX;
};

// The transition from one position to another on a strip of count pictures
// (each width wide, picture 1 repeated at its end); nothing when none is
// drawn (one picture, or a code outside the table).
std::optional<SlideTransition> slideTransition(int from, int to, int count,
                                               int width = kSlideWidth);

// The strip offset of frame (1..kTransitionFrames) of a transition.
int frameOffset(const SlideTransition& transition, int frame);

// Where the repeated picture 1 goes on the strip: after the last picture.
int repeatedFirstOffset(int count, int width = kSlideWidth);

// Captions are white for the product of Software_id 10, grey otherwise.
bool hasWhiteCaptions(std::int32_t softwareId);

// A caption as drawn: its first "{n}" becomes a line break.
std::string captionText(const std::string& text);

}  // namespace install
