/*
 * Maps each priority class to a nice value, lower being more favoured, and applies it to the
 * caller itself.
 */
#include "platform/priority.h"

#include <sys/resource.h>

void setPriorityClass(PriorityClass priority)
{
    int niceness = 0;
    switch (priority) {
    case PriorityClass::normal: niceness = 0; break;
    case PriorityClass::high: niceness = -5; break;
    case PriorityClass::realTime: niceness = -15; break;
    }
    (void)setpriority(PRIO_PROCESS, 0, niceness);
}
