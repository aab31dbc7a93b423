#pragma once

// The lines that fbdview hands a batch worker through a pipe, one tagged line for each:
// kLineTag and a line of the input to answer, kTooLongTag for a line past --max-line-bytes
// (which fbdview does not keep), or kNumberTag and the number of the next line. A worker
// answers each line of the first two kinds with one line, in order.
constexpr char kLineTag = 'L';
constexpr char kTooLongTag = 'T';
constexpr char kNumberTag = '#';
// The longest line a worker is handed beyond the lines of the input: a number line.
constexpr int kLongestNumberLine = 20;
