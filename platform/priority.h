#pragma once
// Process priority classes, best effort: raising the priority usually needs
// privileges the user does not have, and a refusal is ignored.

enum class PriorityClass { normal, high, realTime };

void setPriorityClass(PriorityClass priority);
