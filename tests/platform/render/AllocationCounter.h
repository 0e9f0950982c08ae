// C++ heap allocations made by the test program so far (see AllocationCounter.cpp).
#pragma once

long allocationCount();
