#pragma once

// The delay time is a whole number of seconds within these bounds, both included: the block
// refuses any other, and the delay dialog offers no other.
constexpr int kMinDelayTime = 0;
constexpr int kMaxDelayTime = 14400;
