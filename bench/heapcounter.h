#pragma once

#include <cstddef>

// Net heap bytes that the whole process allocated while a HeapCount was alive, counted by the
// malloc family of this program, which every library's allocations (Qt's included) go through.
// Off otherwise, so that timings elsewhere pay one test per call.
class HeapCount
{
public:
    HeapCount();
    ~HeapCount();
    long long bytes() const;

private:
    long long m_start;
};
