#pragma once
// Process priority classes for the engine's time-critical steps. Best effort:
// a priority the process may not take is silently not taken.

enum class PriorityClass { normal, high, realtime };

void setProcessPriority(PriorityClass priority);
