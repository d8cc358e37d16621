#include "engine/process_priority.h"

#include <sys/resource.h>

void setProcessPriority(PriorityClass priority)
{
    int niceValue = 0;
    switch (priority) {
    case PriorityClass::normal: niceValue = 0; break;
    case PriorityClass::high: niceValue = -10; break;
    case PriorityClass::realtime: niceValue = -20; break;
    }
    // Raising the priority needs a privilege most users lack; the work runs
    // the same at the priority the process already has.
    (void)setpriority(PRIO_PROCESS, 0, niceValue);
}
