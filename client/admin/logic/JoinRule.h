#pragma once
#include <functional>

// Runs `work` on the shared connection the way the maintenance windows save:
// a transaction is begun only when none is open, committed after the work,
// and rolled back when the work throws; the error then passes on to the
// window, which shows its own failure message.
void RunJoined(const std::function<void()>& work);
